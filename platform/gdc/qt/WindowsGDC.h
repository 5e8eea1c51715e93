#pragma once

#include "platform/gdc/GDC.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPoint>
#include <QVector>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace gdc {

QColor ToQColor(ColorRef color);
// The font at its height in pixels (device units).
QFont ToQFont(const Font& font);

// Text extents measured before, for one font at one resolution: a view that
// draws the same texts at every render keeps one across its devices, since
// measuring is the dearest part of finding what lies in view. Another font
// or resolution starts it afresh.
class CTextExtentCache {
public:
    void Clear() { m_extents.clear(); }

private:
    friend class CWindowsGDC;
    Font m_font;
    int m_dpi = 0;
    std::unordered_map<std::string, Size> m_extents;
};

// The screen device: draws through a painter on a widget, an image or a
// printer, in the painter's logical units (pixels on the screen). The painter
// must outlive the device.
//
// Lines that follow each other are drawn in one stroke; Flush() (also called
// by every other operation and the destructor) puts them on the target, so a
// caller that paints through the painter itself between operations flushes first.
class CWindowsGDC : public CGDC {
public:
    explicit CWindowsGDC(QPainter* painter);
    ~CWindowsGDC() override;

    void Flush();

    // Multiplies the screen pen widths; views set it to their zoom.
    double zoom = 1.0;
    // Where GetTextExtent keeps and finds its answers; none measures every time.
    void SetExtentCache(CTextExtentCache* cache) { m_extentCache = cache; }

    bool IsPostscript() const override { return false; }
    Point MoveTo(int x, int y) override;
    bool LineTo(int x, int y) override;
    bool TextOut(int x, int y, std::string_view text) override;
    bool TextOutRotated(int x, int y, int quarterTurns, std::string_view text) override;
    void BeginPath() override;
    void EndPath() override;
    void StrokePath() override;
    void StrokeAndFillPath() override;
    Font SelectFont(const Font& font) override;
    Brush SelectBrush(const Brush& brush) override;
    Pen SelectPen(const Pen& pen) override;
    const Font& GetCurrentFont() const override { return m_state.font; }
    const Pen& GetCurrentPen() const override { return m_state.pen; }
    ColorRef GetPenColor() const override { return m_state.pen.color; }
    Size GetTextExtent(std::string_view text) override;
    ColorRef GetBkColor() const override { return m_state.bkColor; }
    ColorRef SetBkColor(ColorRef color) override;
    bool DrawEdge(Rect& rect, unsigned edge, unsigned flags) override;
    void DrawEllipse(const Rect& r, int penFlag = -1, ColorRef color = CurrentPenColor) override;
    void DrawArc(const Rect& r, int startDegrees, int sweepDegrees, int penFlag = -1,
                 ColorRef color = CurrentPenColor) override;
    void FillRect(const Rect& r, ColorRef color) override;
    void FillEllipse(const Rect& r, ColorRef color) override;
    bool IsPrinting() const override { return m_printing; }
    int SaveDC() override;
    bool RestoreDC(int saved) override;
    int ExcludeClipRect(const Rect& r) override;
    int IntersectClipRect(const Rect& r) override;
    int GetPenWidth(int step) const override;
    ColorRef SetTextColor(ColorRef color) override;
    int GetFontScale() const override { return 1; }
    double GetFontUnitsPerPoint() const override;
    int GetTextLineHeight() const override { return ScreenLineHeight(m_state.font); }

private:
    using State = DeviceState;

    void ApplyPen();
    QPen MakePen(const Pen& pen) const;
    QPen OnePixelPen(ColorRef color) const;
    void DrawText(int x, int y, int quarterTurns, std::string_view text);
    int ClipKind() const;
    void AppendLine(QPoint to);
    void StartLines();
    void StartRun(QPoint first);
    // Adds the points of the run still held back.
    void EndRun();
    QPoint LastPoint() const { return m_runPending ? m_runLast : m_polyline.back(); }
    bool CutToView(QPoint& from, QPoint& to) const;
    // The current font measured on the target.
    const QFontMetricsF& Metrics();

    QPainter* m_painter;
    CTextExtentCache* m_extentCache = nullptr;
    bool m_printing;
    State m_state;
    std::vector<State> m_saved;
    QFont m_qfont;
    std::optional<QFontMetricsF> m_metrics;
    bool m_inPath = false;
    QPainterPath m_path;
    // Lines not yet drawn: a polyline from the current position's move.
    QVector<QPoint> m_polyline;
    bool m_thinRuns = false;  // runs in one pixel column may be thinned
    bool m_cutToView = false;
    QRect m_view;  // the target in logical units, with room for the pen
    // The points after the first one in the last point's pixel column are held
    // back as their lowest, highest and last.
    QPoint m_runFirst;
    QPoint m_runLast;
    int m_runLow = 0;
    int m_runHigh = 0;
    bool m_runPending = false;
};

}  // namespace gdc
