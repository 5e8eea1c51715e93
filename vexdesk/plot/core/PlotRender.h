#pragma once

#include <cmath>

#include "platform/gdc/GdcTypes.h"
#include "vexdesk/plot/core/PlotViewState.h"

namespace gdc {
class CGDC;
}

// Drawing one plot of a state onto a device: the messages when there is
// nothing to draw, the layout in one area or in a band per curve, axes,
// grid, curves, legend, tags, reference marks and notes. The layout writes
// the state's rectangles and axes, which the hit test and the cursor read.

namespace vexdesk {

inline constexpr unsigned LogScaleText = 3075;
inline constexpr unsigned NoVariablesText = 3077;
inline constexpr unsigned NothingToPlotText = 3078;
inline constexpr unsigned AreaTooSmallText = 3079;
inline constexpr unsigned PlotLoadingText = 3257;

void RegisterPlotRenderStrings();

// The strings drawn in place of a plot, one per check in the order made; a
// program with its own wording for them registers its own strings.
struct PlotMessageTexts {
    unsigned logScale = LogScaleText;
    unsigned noVariables = NoVariablesText;
    unsigned nothingToPlot = NothingToPlotText;
    unsigned areaTooSmall = AreaTooSmallText;
};

// The caller selects the plot font and sets clientRect and properties first.
// True when a plot was drawn (or the log-scale message, which is no fault of
// the layout); false when a message says why nothing could be. message, when
// given, gets the string of the message drawn, 0 when none.
bool RenderPlot(gdc::CGDC& dc, PlotViewState& state, unsigned* message = nullptr,
                const PlotMessageTexts& texts = {});

// The rectangle filled white and the string centred in it.
void DrawPlotMessage(gdc::CGDC& dc, const gdc::Rect& r, unsigned stringId);

// Hands a curve's mapped points to the device, keeping of consecutive points
// in one device column only the first, the lowest, the highest and the last:
// the picture stays the same while the device sees a few points per column.
// Points beyond left or right (less a margin for the pen) are invisible and
// keep only a run's first and last. A non-finite point breaks the line.
class CurveDecimator {
public:
    CurveDecimator(gdc::CGDC& dc, int left, int right, int margin);
    ~CurveDecimator() { Flush(); }
    void Add(gdc::PointD p)
    {
        // Most points of a dense curve fall into the column of the run.
        if (m_run && p.x > m_inLow && p.x < m_inHigh && std::isfinite(p.y))
            Extend(p);
        else
            AddSlow(p);
    }
    void Flush();

private:
    void Extend(gdc::PointD p)
    {
        m_last = p;
        if (p.y < m_low.y) {
            m_low = p;
            m_lowAt = m_count;
        } else if (p.y > m_high.y) {
            m_high = p;
            m_highAt = m_count;
        }
        ++m_count;
    }
    void AddSlow(gdc::PointD p);
    void Emit(gdc::PointD p);
    void Start(gdc::PointD p, long long column);

    gdc::CGDC& m_dc;
    double m_left;
    double m_right;
    bool m_moved = false;
    bool m_run = false;
    long long m_column = 0;
    // Points strictly between these round to the run's column.
    double m_inLow = 0;
    double m_inHigh = 0;
    long long m_count = 0;
    gdc::PointD m_first, m_last, m_low, m_high;
    long long m_lowAt = 0;
    long long m_highAt = 0;
};

// Stems from y0 (the pixel of zero): per column only the longest up and down.
class StemDecimator {
public:
    StemDecimator(gdc::CGDC& dc, int left, int right, int margin, double y0);
    ~StemDecimator() { Flush(); }
    void Add(gdc::PointD p);
    void Flush();

private:
    gdc::CGDC& m_dc;
    double m_left;
    double m_right;
    double m_y0;
    bool m_run = false;
    long long m_column = 0;
    gdc::PointD m_low, m_high;
};

// Notes: fonts of their size × scale tenths of a point.
gdc::Font SelectNoteFont(const PlotNote& note, gdc::CGDC& dc, int scale);
gdc::Rect GetNoteRect(const PlotNote& note, gdc::CGDC& dc, int scale, const PlotViewState& state);
gdc::Point GetNoteAnchorPoint(const PlotNote& note, const gdc::Rect& r);
void DrawNote(const PlotNote& note, gdc::CGDC& dc, int scale, const PlotViewState& state);

}  // namespace vexdesk
