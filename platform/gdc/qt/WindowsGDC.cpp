/*
 * Draws through a QPainter, gathering connected lines into one polyline before they are painted.
 * AppendLine() cuts wide lines to the visible part and shortens vertical runs; Flush() paints what
 * has gathered. Text, shapes and changes of pen, brush or clip flush first, so pending lines keep
 * their order and look. Between BeginPath() and EndPath() moves and lines go to m_path instead,
 * for one of the stroke calls to draw. m_state holds the selections, and SaveDC() and RestoreDC()
 * move its stack and the painter's together.
 */
#include "platform/gdc/qt/WindowsGDC.h"

#include "platform/memdc/MemDC.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QRegion>

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdlib>

namespace gdc {

QColor ToQColor(ColorRef color)
{
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

QFont ToQFont(const Font& font)
{
    QFont qfont(QString::fromStdString(font.face));
    // Height counts by its size, whatever its sign: -13 and 13 both give 13 pixels, and 0 gives 1,
    // since Qt takes no pixel size below 1.
    qfont.setPixelSize(std::max(1, std::abs(font.height)));
    qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    return qfont;
}

CWindowsGDC::CWindowsGDC(QPainter* painter)
    : m_painter(painter)
    , m_printing(platform::CMemDC::IsPrintingTarget(painter))
    , m_qfont(ToQFont(m_state.font))
{
    m_painter->setBackgroundMode(Qt::TransparentMode);
    m_painter->setFont(m_qfont);
    ApplyPen();
}

CWindowsGDC::~CWindowsGDC()
{
    // Pending lines are painted here at the latest, so the painter must still be active when the
    // device goes.
    Flush();
}

QPen CWindowsGDC::MakePen(const Pen& pen) const
{
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    // Width 0 and 1 are the fast one-pixel pen.
    return QPen(ToQColor(pen.color), pen.width > 1 ? pen.width : 0, styles[static_cast<int>(pen.style)],
                pen.flatEnds ? Qt::FlatCap : Qt::RoundCap, pen.flatEnds ? Qt::MiterJoin : Qt::RoundJoin);
}

QPen CWindowsGDC::OnePixelPen(ColorRef color) const
{
    return QPen(ToQColor(color), 0);
}

void CWindowsGDC::ApplyPen()
{
    m_painter->setPen(MakePen(m_state.pen));
}

void CWindowsGDC::Flush()
{
    EndRun();
    if (m_polyline.size() < 2) {
        m_polyline.clear();
        return;
    }
    // Painted with the pen and clip now in the painter, and the end pixel in the colour of
    // m_state.pen, so a flush must come before either changes.
    m_painter->drawPolyline(m_polyline.constData(), static_cast<int>(m_polyline.size()));
    // Lines include their end point.
    m_painter->fillRect(QRect(m_polyline.back(), QSize(1, 1)), ToQColor(m_state.pen.color));
    m_polyline.clear();
}

// Points with the same x lie on one vertical line: a solid line through a run
// of them covers the same as one from the lowest to the highest, so the run is
// kept as its first, lowest, highest and last point. Round caps and joins
// make that exact for wide pens; a one-pixel pen is exact when its pixels are
// the logical ones. Dense curves then cost what their width costs.
void CWindowsGDC::AppendLine(QPoint to)
{
    QPoint from(m_state.position.x, m_state.position.y);
    if (m_polyline.isEmpty())
        StartLines();
    // A line wholly outside is dropped, while LineTo() still moves the position. A cut start no
    // longer meets the last point, so the next test opens a new polyline.
    if (m_cutToView && !(m_view.contains(from) && m_view.contains(to)) && !CutToView(from, to))
        return;
    if (m_polyline.isEmpty() || LastPoint() != from) {
        Flush();
        m_polyline.append(from);
        StartRun(from);
    }
    // A polyline's first line skips these tests and keeps its end even when equal to the start, so
    // a line of no length still leaves a dot. Later repeats of the last point add nothing.
    if (m_runPending || m_polyline.size() > 1) {
        if (LastPoint() == to)
            return;
        // After a longer polyline ending at (7, 5), lines to (7, 9), (7, 2) and (7, 6) only move
        // the marks to low 2, high 9 and last 6; no point is added yet.
        if (m_thinRuns && to.x() == m_runFirst.x()) {
            m_runLow = std::min(m_runLow, to.y());
            m_runHigh = std::max(m_runHigh, to.y());
            m_runLast = to;
            m_runPending = true;
            return;
        }
    }
    EndRun();
    m_polyline.append(to);
    StartRun(to);
}

void CWindowsGDC::StartRun(QPoint first)
{
    m_runFirst = m_runLast = first;
    m_runLow = m_runHigh = first.y();
    m_runPending = false;
}

void CWindowsGDC::EndRun()
{
    if (!m_runPending)
        return;
    m_runPending = false;
    // At most three points stand for the run, the last at the end for the next line to join on.
    // From (7, 5) to just (7, 9), the low point is already there and the last equals the high, so
    // only (7, 9) is added.
    for (const QPoint p : {QPoint(m_runFirst.x(), m_runLow), QPoint(m_runFirst.x(), m_runHigh), m_runLast})
        if (m_polyline.back() != p)
            m_polyline.append(p);
}

void CWindowsGDC::StartLines()
{
    const Pen& pen = m_state.pen;
    // Dashes are neither merged nor cut: their pattern runs along the line from its start and
    // would shift.
    const bool solid = pen.style == PenStyle::Solid;
    const QTransform transform = m_painter->combinedTransform();
    // Square ends would show where a wide run was cut short.
    m_thinRuns = solid && (pen.width > 1 ? !pen.flatEnds
                                         : !m_painter->testRenderHint(QPainter::Antialiasing) &&
                                               transform.type() <= QTransform::TxTranslate);
    // A wide line is filled over its whole length, however much of it lies
    // off the target: such lines are cut where they leave the view, beyond the
    // reach of their caps. One-pixel lines are cut by the painter itself.
    const QPaintDevice* device = m_painter->device();
    m_cutToView = solid && pen.width > 1 && device && device->width() > 0 && transform.isInvertible();
    if (m_cutToView) {
        const QRectF view = transform.inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
        // The view's size over the device's gives the logical length of a pixel. At scale 2 an
        // 800-pixel target shows 400 units, so a pen 5 wide gets 5 + 2 * 0.5 = 6 units of margin.
        const double margin = pen.width + 2 * std::max(view.width() / device->width(), view.height() / device->height());
        m_view = view.adjusted(-margin, -margin, margin, margin).toAlignedRect();
    }
}

// The part of the line inside the view (Liang and Barsky); false when none.
bool CWindowsGDC::CutToView(QPoint& from, QPoint& to) const
{
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    double enter = 0;
    double leave = 1;
    // Negative p enters across an edge, positive p leaves, and 0 runs parallel and passes only if
    // inside. With a view from 0 to 100, a line from (-100, 50) to (300, 50) enters at -100 / -400
    // = 0.25 and leaves at 200 / 400 = 0.5, which gives (0, 50) to (100, 50).
    const auto edge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        return enter <= leave;
    };
    if (!edge(-dx, from.x() - m_view.left()) || !edge(dx, m_view.right() - from.x()) ||
        !edge(-dy, from.y() - m_view.top()) || !edge(dy, m_view.bottom() - from.y()))
        return false;
    const QPoint start = from;
    from = QPoint(start.x() + static_cast<int>(std::lround(enter * dx)), start.y() + static_cast<int>(std::lround(enter * dy)));
    to = QPoint(start.x() + static_cast<int>(std::lround(leave * dx)), start.y() + static_cast<int>(std::lround(leave * dy)));
    return true;
}

// Outside a path, a move to where the polyline already ends leaves it open, so that lines drawn in
// pieces stay joined; a move elsewhere ends it.
Point CWindowsGDC::MoveTo(int x, int y)
{
    if (m_inPath)
        m_path.moveTo(x, y);
    else if (!m_polyline.isEmpty() && m_polyline.back() != QPoint(x, y))
        Flush();
    return std::exchange(m_state.position, Point{x, y});
}

bool CWindowsGDC::LineTo(int x, int y)
{
    if (m_inPath) {
        m_path.lineTo(x, y);
    } else {
        AppendLine(QPoint(x, y));
    }
    m_state.position = {x, y};
    return true;
}

void CWindowsGDC::DrawText(int x, int y, int quarterTurns, std::string_view text)
{
    Flush();
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QPen pen = m_painter->pen();
    m_painter->setPen(ToQColor(m_state.textColor));
    const qreal ascent = Metrics().ascent();
    // Full turns need no transform. Otherwise the origin moves to (x, y) first, so the text turns
    // about that point and the ascent, from its top to Qt's baseline, is applied along the turned
    // axis.
    if (quarterTurns % 4 == 0) {
        m_painter->drawText(QPointF(x, y + ascent), s);
    } else {
        m_painter->save();
        m_painter->translate(x, y);
        m_painter->rotate(90.0 * quarterTurns);
        m_painter->drawText(QPointF(0, ascent), s);
        m_painter->restore();
    }
    m_painter->setPen(pen);
}

bool CWindowsGDC::TextOut(int x, int y, std::string_view text)
{
    DrawText(x, y, 0, text);
    return true;
}

bool CWindowsGDC::TextOutRotated(int x, int y, int quarterTurns, std::string_view text)
{
    DrawText(x, y, quarterTurns, text);
    return true;
}

void CWindowsGDC::BeginPath()
{
    Flush();
    m_inPath = true;
    m_path = QPainterPath();
    m_path.moveTo(m_state.position.x, m_state.position.y);
}

void CWindowsGDC::EndPath()
{
    // The path stays for StrokePath() or StrokeAndFillPath(), which empties it so nothing is drawn
    // twice.
    m_inPath = false;
}

void CWindowsGDC::StrokePath()
{
    m_painter->strokePath(m_path, m_painter->pen());
    m_path = QPainterPath();
}

void CWindowsGDC::StrokeAndFillPath()
{
    const QBrush brush = m_painter->brush();
    m_painter->setBrush(ToQColor(m_state.pen.color));
    m_painter->drawPath(m_path);
    m_painter->setBrush(brush);
    m_path = QPainterPath();
}

Font CWindowsGDC::SelectFont(const Font& font)
{
    Font old = std::exchange(m_state.font, font);
    m_qfont = ToQFont(font);
    m_painter->setFont(m_qfont);
    // Metrics() builds them again for the new font. Pending lines can wait, as the font does not
    // touch them.
    m_metrics.reset();
    return old;
}

Brush CWindowsGDC::SelectBrush(const Brush& brush)
{
    Flush();
    m_painter->setBrush(brush.style == BrushStyle::Null ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush.color)));
    return std::exchange(m_state.brush, brush);
}

Pen CWindowsGDC::SelectPen(const Pen& pen)
{
    Flush();
    Pen old = std::exchange(m_state.pen, pen);
    ApplyPen();
    return old;
}

const QFontMetricsF& CWindowsGDC::Metrics()
{
    if (!m_metrics)
        m_metrics.emplace(m_qfont, m_painter->device());
    return *m_metrics;
}

Size CWindowsGDC::GetTextExtent(std::string_view text)
{
    // The key, made once: looked up, then stored on a miss.
    std::string key;
    if (m_extentCache) {
        const int dpi = m_painter->device()->logicalDpiY();
        // The cache is good for one font at one resolution; a change of either empties it, or old
        // sizes would be returned for the new font.
        if (!(m_extentCache->m_font == m_state.font) || m_extentCache->m_dpi != dpi) {
            m_extentCache->m_extents.clear();
            m_extentCache->m_font = m_state.font;
            m_extentCache->m_dpi = dpi;
        }
        key.assign(text);
        const auto found = m_extentCache->m_extents.find(key);
        if (found != m_extentCache->m_extents.end())
            return found->second;
    }
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const Size extent{static_cast<int>(std::lround(Metrics().horizontalAdvance(s))),
                      static_cast<int>(std::lround(Metrics().height()))};
    if (m_extentCache)
        m_extentCache->m_extents.emplace(std::move(key), extent);
    return extent;
}

ColorRef CWindowsGDC::SetBkColor(ColorRef color)
{
    return std::exchange(m_state.bkColor, color);
}

ColorRef CWindowsGDC::SetTextColor(ColorRef color)
{
    return std::exchange(m_state.textColor, color);
}

bool CWindowsGDC::DrawEdge(Rect& rect, unsigned edge, unsigned flags)
{
    Flush();
    const QPalette palette = QGuiApplication::palette();
    const QColor highlight = palette.color(QPalette::Light);
    const QColor light = palette.color(QPalette::Midlight);
    const QColor shadow = palette.color(QPalette::Dark);
    const QColor darkShadow = palette.color(QPalette::Shadow);
    Rect r = rect;
    // Right and bottom come after left and top, so the corners they share, top right and bottom
    // left, get the second colour. Only the copy r shrinks here; rect changes under EdgeAdjust
    // alone.
    const auto border = [&](const QColor& topLeft, const QColor& bottomRight) {
        const int w = r.Width();
        const int h = r.Height();
        if (w <= 0 || h <= 0)
            return;
        if (flags & EdgeLeft)
            m_painter->fillRect(QRect(r.left, r.top, 1, h), topLeft);
        if (flags & EdgeTop)
            m_painter->fillRect(QRect(r.left, r.top, w, 1), topLeft);
        if (flags & EdgeRight)
            m_painter->fillRect(QRect(r.right - 1, r.top, 1, h), bottomRight);
        if (flags & EdgeBottom)
            m_painter->fillRect(QRect(r.left, r.bottom - 1, w, 1), bottomRight);
        AdjustForEdge(r, EdgeRaisedOuter, flags);
    };
    if (edge & EdgeRaisedOuter)
        border(light, darkShadow);
    else if (edge & EdgeSunkenOuter)
        border(shadow, highlight);
    if (edge & EdgeRaisedInner)
        border(highlight, shadow);
    else if (edge & EdgeSunkenInner)
        border(darkShadow, light);
    if ((flags & EdgeMiddle) && r.Width() > 0 && r.Height() > 0)
        m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), palette.color(QPalette::Button));
    if (flags & EdgeAdjust)
        AdjustForEdge(rect, edge, flags);
    return true;
}

namespace {

// The ellipse inscribed in r, which excludes its right and bottom.
QRect EllipseBox(const Rect& r)
{
    // Qt's one-pixel outline reaches one pixel past the box's size: r from 0 to 10 gives a box of
    // 9 by 9, whose outline covers pixels 0 to 9.
    return QRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
}

}  // namespace

void CWindowsGDC::DrawEllipse(const Rect& r, int penFlag, ColorRef color)
{
    Flush();
    const QBrush brush = m_painter->brush();
    const QPen pen = m_painter->pen();
    m_painter->setBrush(Qt::NoBrush);
    // The given colour needs both a penFlag other than -1 and a real colour; otherwise the
    // selected pen stays, with its width and style.
    if (penFlag != -1 && color != CurrentPenColor)
        m_painter->setPen(OnePixelPen(color));
    m_painter->drawEllipse(EllipseBox(r));
    m_painter->setPen(pen);
    m_painter->setBrush(brush);
}

void CWindowsGDC::DrawArc(const Rect& r, int startDegrees, int sweepDegrees, int penFlag, ColorRef color)
{
    Flush();
    const QPen pen = m_painter->pen();
    if (penFlag != -1 && color != CurrentPenColor)
        m_painter->setPen(OnePixelPen(color));
    // Qt counts angles in sixteenths of a degree: 90 becomes 1440.
    m_painter->drawArc(EllipseBox(r), startDegrees * 16, sweepDegrees * 16);
    m_painter->setPen(pen);
}

void CWindowsGDC::FillRect(const Rect& r, ColorRef color)
{
    Flush();
    if (color == CurrentPenColor)
        color = GetPenColor();
    // Without width or height the rectangle becomes a one-pixel line, so thin bars do not vanish:
    // left 5, right 5, top 0, bottom 20 gives a vertical one. Negative sizes with no zero among
    // them draw nothing.
    if (r.Width() == 0 || r.Height() == 0) {
        const QPen pen = m_painter->pen();
        m_painter->setPen(OnePixelPen(color));
        m_painter->drawLine(r.left, r.top, r.right, r.bottom);
        m_painter->setPen(pen);
        return;
    }
    if (r.Width() > 0 && r.Height() > 0)
        m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(color));
}

void CWindowsGDC::FillEllipse(const Rect& r, ColorRef color)
{
    Flush();
    if (color == CurrentPenColor)
        color = GetPenColor();
    const QBrush brush = m_painter->brush();
    const QPen pen = m_painter->pen();
    m_painter->setPen(OnePixelPen(color));
    m_painter->setBrush(ToQColor(color));
    m_painter->drawEllipse(EllipseBox(r));
    m_painter->setPen(pen);
    m_painter->setBrush(brush);
}

int CWindowsGDC::SaveDC()
{
    Flush();
    m_painter->save();
    m_saved.push_back(m_state);
    return static_cast<int>(m_saved.size());
}

bool CWindowsGDC::RestoreDC(int saved)
{
    Flush();
    const int keep = SavedStateIndex(saved, m_saved.size());
    if (keep < 0)
        return false;
    // QPainter goes back one level at a time. With three saved and keep at 1, it restores twice,
    // takes m_saved[1] and leaves one entry.
    for (auto i = m_saved.size(); i > static_cast<std::size_t>(keep); --i)
        m_painter->restore();
    m_state = m_saved[keep];
    m_saved.resize(keep);
    // The painter brought its own font, pen, brush and clip back; the copies kept for measuring
    // have to follow.
    m_qfont = ToQFont(m_state.font);
    m_metrics.reset();
    return true;
}

int CWindowsGDC::ClipKind() const
{
    const QRegion region = m_painter->clipRegion();
    return region.isEmpty() ? 1 : region.rectCount() == 1 ? 2 : 3;
}

int CWindowsGDC::ExcludeClipRect(const Rect& r)
{
    Flush();
    // Without a clip there is no region to subtract from, so a square reaching 16777216 units each
    // way stands for the whole plane.
    constexpr int far = 1 << 24;
    const QRegion base = m_painter->hasClipping() ? m_painter->clipRegion() : QRegion(-far, -far, 2 * far, 2 * far);
    m_painter->setClipRegion(base.subtracted(QRect(r.left, r.top, r.Width(), r.Height())));
    return ClipKind();
}

int CWindowsGDC::IntersectClipRect(const Rect& r)
{
    Flush();
    m_painter->setClipRect(QRect(r.left, r.top, r.Width(), r.Height()),
                           m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    return ClipKind();
}

int CWindowsGDC::GetPenWidth(int step) const
{
    return DevicePenWidth(step, m_printing, m_painter->device()->logicalDpiX(), zoom);
}

// Through the painter's scale, so a font keeps its size on the target
// whatever units the caller draws in.
double CWindowsGDC::GetFontUnitsPerPoint() const
{
    const QTransform t = m_painter->combinedTransform();
    // The length of the transformed vertical unit, which a rotation leaves unchanged. At 96 dpi
    // and scale 2 a point is 96 / 72 / 2 = 0.67 units, so 12 points take 8 units or 16 pixels. A
    // scale of 0 counts as 1.
    const double scale = std::hypot(t.m21(), t.m22());
    return m_painter->device()->logicalDpiY() / 72.0 / (scale > 0 ? scale : 1.0);
}

}  // namespace gdc
