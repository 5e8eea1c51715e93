#include "platform/gdc/RecordingGDC.h"

#include "platform/gdc/MeasureDC.h"

#include <algorithm>
#include <utility>

namespace gdc {

namespace {

long long ColorArg(ColorRef color)
{
    return color == CurrentPenColor ? -1 : static_cast<long long>(color);
}

bool IsStateOp(const std::string& name)
{
    return name.starts_with("Select") || name.starts_with("Set") || name == "SaveDC" || name == "RestoreDC";
}

}  // namespace

std::string RecordedOp::Describe() const
{
    std::string line = name;
    for (const long long arg : args)
        line += ' ' + std::to_string(arg);
    if (!text.empty() || name.starts_with("Text") || name == "SelectFont")
        line += " \"" + text + '"';
    return line;
}

CRecordingGDC::CRecordingGDC(RecordingOptions options)
    : m_options(options)
{
}

std::vector<std::string> CRecordingGDC::Trace() const
{
    std::vector<std::string> lines;
    lines.reserve(m_ops.size());
    for (const RecordedOp& op : m_ops)
        lines.push_back(op.Describe());
    return lines;
}

std::vector<std::string> CRecordingGDC::DrawTrace() const
{
    std::vector<std::string> lines;
    for (const RecordedOp& op : m_ops)
        if (!IsStateOp(op.name))
            lines.push_back(op.Describe());
    return lines;
}

std::vector<RecordedOp> CRecordingGDC::OpsNamed(std::string_view name) const
{
    std::vector<RecordedOp> ops;
    std::copy_if(m_ops.begin(), m_ops.end(), std::back_inserter(ops),
                 [name](const RecordedOp& op) { return op.name == name; });
    return ops;
}

void CRecordingGDC::Record(const char* name, std::vector<long long> args, std::string_view text)
{
    RecordedOp op;
    op.name = name;
    op.args = std::move(args);
    op.text = text;
    op.pen = m_state.pen;
    op.brush = m_state.brush;
    op.font = m_state.font;
    op.textColor = m_state.textColor;
    op.bkColor = m_state.bkColor;
    op.clip = m_state.clip;
    m_ops.push_back(std::move(op));
}

std::vector<long long> CRecordingGDC::RectArgs(const Rect& r, std::initializer_list<long long> more)
{
    std::vector<long long> args{r.left, r.top, r.right, r.bottom};
    args.insert(args.end(), more);
    return args;
}

Point CRecordingGDC::MoveTo(int x, int y)
{
    Record("MoveTo", {x, y});
    return std::exchange(m_state.position, Point{x, y});
}

bool CRecordingGDC::LineTo(int x, int y)
{
    Record("LineTo", {x, y});
    m_state.position = {x, y};
    return true;
}

bool CRecordingGDC::TextOut(int x, int y, std::string_view text)
{
    Record("TextOut", {x, y}, text);
    return true;
}

bool CRecordingGDC::TextOutRotated(int x, int y, int quarterTurns, std::string_view text)
{
    Record("TextOutRotated", {x, y, quarterTurns}, text);
    return true;
}

void CRecordingGDC::BeginPath() { Record("BeginPath", {}); }
void CRecordingGDC::EndPath() { Record("EndPath", {}); }
void CRecordingGDC::StrokePath() { Record("StrokePath", {}); }
void CRecordingGDC::StrokeAndFillPath() { Record("StrokeAndFillPath", {}); }

Font CRecordingGDC::SelectFont(const Font& font)
{
    Font old = std::exchange(m_state.font, font);
    Record("SelectFont", {font.height, font.weight, font.italic, font.underline}, font.face);
    return old;
}

Brush CRecordingGDC::SelectBrush(const Brush& brush)
{
    Brush old = std::exchange(m_state.brush, brush);
    Record("SelectBrush", {static_cast<long long>(brush.style), ColorArg(brush.color)});
    return old;
}

Pen CRecordingGDC::SelectPen(const Pen& pen)
{
    Pen old = std::exchange(m_state.pen, pen);
    Record("SelectPen", {static_cast<long long>(pen.style), pen.width, ColorArg(pen.color)});
    return old;
}

Size CRecordingGDC::GetTextExtent(std::string_view text)
{
    return CFixedMeasureDC::Extent(m_state.font.height, text);
}

ColorRef CRecordingGDC::SetBkColor(ColorRef color)
{
    Record("SetBkColor", {ColorArg(color)});
    return std::exchange(m_state.bkColor, color);
}

ColorRef CRecordingGDC::SetTextColor(ColorRef color)
{
    Record("SetTextColor", {ColorArg(color)});
    return std::exchange(m_state.textColor, color);
}

bool CRecordingGDC::DrawEdge(Rect& rect, unsigned edge, unsigned flags)
{
    Record("DrawEdge", RectArgs(rect, {edge, flags}));
    if (flags & EdgeAdjust)
        AdjustForEdge(rect, edge, flags);
    return true;
}

void CRecordingGDC::DrawEllipse(const Rect& r, int penFlag, ColorRef color)
{
    Record("DrawEllipse", RectArgs(r, {penFlag, ColorArg(color)}));
}

void CRecordingGDC::DrawArc(const Rect& r, int startDegrees, int sweepDegrees, int penFlag, ColorRef color)
{
    Record("DrawArc", RectArgs(r, {startDegrees, sweepDegrees, penFlag, ColorArg(color)}));
}

void CRecordingGDC::FillRect(const Rect& r, ColorRef color)
{
    Record("FillRect", RectArgs(r, {ColorArg(color)}));
}

void CRecordingGDC::FillEllipse(const Rect& r, ColorRef color)
{
    Record("FillEllipse", RectArgs(r, {ColorArg(color)}));
}

int CRecordingGDC::SaveDC()
{
    Record("SaveDC", {});
    m_saved.push_back(m_state);
    return static_cast<int>(m_saved.size());
}

bool CRecordingGDC::RestoreDC(int saved)
{
    Record("RestoreDC", {saved});
    const int keep = SavedStateIndex(saved, m_saved.size());
    if (keep < 0)
        return false;
    m_state = m_saved[keep];
    m_saved.resize(keep);
    return true;
}

int CRecordingGDC::ExcludeClipRect(const Rect& r)
{
    Record("ExcludeClipRect", RectArgs(r));
    m_state.clip.excluded.push_back(r);
    return 3;
}

int CRecordingGDC::IntersectClipRect(const Rect& r)
{
    Record("IntersectClipRect", RectArgs(r));
    ClipState& clip = m_state.clip;
    if (!clip.clipped) {
        clip.clipped = true;
        clip.intersect = r;
    } else {
        clip.intersect = {std::max(clip.intersect.left, r.left), std::max(clip.intersect.top, r.top),
                          std::min(clip.intersect.right, r.right), std::min(clip.intersect.bottom, r.bottom)};
    }
    const Rect& c = clip.intersect;
    return c.left >= c.right || c.top >= c.bottom ? 1 : clip.excluded.empty() ? 2 : 3;
}

int CRecordingGDC::GetPenWidth(int step) const
{
    return DevicePenWidth(step, m_options.printing, m_options.pixelsPerInch, m_options.zoom);
}

}  // namespace gdc
