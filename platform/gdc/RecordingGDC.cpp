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

const std::vector<RecordedOp>& CRecordingGDC::Ops() const
{
    for (std::size_t i = m_expanded.size(); i < m_ops.size(); ++i)
        m_expanded.push_back(Expand(m_ops[i]));
    return m_expanded;
}

void CRecordingGDC::Clear()
{
    m_ops.clear();
    m_args.clear();
    m_chars.clear();
    m_states.clear();
    m_stateChanged = true;
    m_expanded.clear();
}

std::vector<std::string> CRecordingGDC::Trace() const
{
    std::vector<std::string> lines;
    lines.reserve(m_ops.size());
    for (const RecordedOp& op : Ops())
        lines.push_back(op.Describe());
    return lines;
}

std::vector<std::string> CRecordingGDC::DrawTrace() const
{
    std::vector<std::string> lines;
    for (const RecordedOp& op : Ops())
        if (!IsStateOp(op.name))
            lines.push_back(op.Describe());
    return lines;
}

std::vector<RecordedOp> CRecordingGDC::OpsNamed(std::string_view name) const
{
    std::vector<RecordedOp> ops;
    for (const CompactOp& op : m_ops)
        if (op.name == name)
            ops.push_back(Expand(op));
    return ops;
}

RecordedOp CRecordingGDC::Expand(const CompactOp& op) const
{
    const DrawnState& state = m_states[op.state];
    RecordedOp full;
    full.name = op.name;
    full.args.assign(m_args.begin() + op.firstArg, m_args.begin() + op.firstArg + op.argCount);
    full.text.assign(m_chars, op.firstChar, op.charCount);
    full.pen = state.pen;
    full.brush = state.brush;
    full.font = state.font;
    full.textColor = state.textColor;
    full.bkColor = state.bkColor;
    full.clip = state.clip;
    return full;
}

void CRecordingGDC::BeginRecord(const char* name, std::string_view text)
{
    if (m_stateChanged) {
        DrawnState current{m_state.pen, m_state.brush, m_state.font, m_state.textColor, m_state.bkColor, m_state.clip};
        // A selection is mostly undone soon after: look back a few states.
        const std::size_t lookBack = std::min<std::size_t>(m_states.size(), 4);
        std::size_t found = m_states.size();
        for (std::size_t i = m_states.size(); i > m_states.size() - lookBack; --i)
            if (m_states[i - 1] == current) {
                found = i - 1;
                break;
            }
        if (found == m_states.size())
            m_states.push_back(std::move(current));
        m_currentState = static_cast<std::uint32_t>(found);
        m_stateChanged = false;
    }
    m_ops.push_back(CompactOp{name, static_cast<std::uint32_t>(m_args.size()), 0,
                              static_cast<std::uint32_t>(m_chars.size()), static_cast<std::uint32_t>(text.size()),
                              m_currentState});
    m_chars += text;
}

void CRecordingGDC::Record(const char* name, std::initializer_list<long long> args, std::string_view text)
{
    BeginRecord(name, text);
    m_args.insert(m_args.end(), args);
    m_ops.back().argCount = static_cast<std::uint32_t>(args.size());
}

void CRecordingGDC::RecordRect(const char* name, const Rect& r, std::initializer_list<long long> more)
{
    BeginRecord(name, {});
    m_args.insert(m_args.end(), {r.left, r.top, r.right, r.bottom});
    m_args.insert(m_args.end(), more);
    m_ops.back().argCount = static_cast<std::uint32_t>(4 + more.size());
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
    StateChanged();
    Record("SelectFont", {font.height, font.weight, font.italic, font.underline}, font.face);
    return old;
}

Brush CRecordingGDC::SelectBrush(const Brush& brush)
{
    Brush old = std::exchange(m_state.brush, brush);
    StateChanged();
    Record("SelectBrush", {static_cast<long long>(brush.style), ColorArg(brush.color)});
    return old;
}

Pen CRecordingGDC::SelectPen(const Pen& pen)
{
    Pen old = std::exchange(m_state.pen, pen);
    StateChanged();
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
    StateChanged();
    return std::exchange(m_state.bkColor, color);
}

ColorRef CRecordingGDC::SetTextColor(ColorRef color)
{
    Record("SetTextColor", {ColorArg(color)});
    StateChanged();
    return std::exchange(m_state.textColor, color);
}

bool CRecordingGDC::DrawEdge(Rect& rect, unsigned edge, unsigned flags)
{
    RecordRect("DrawEdge", rect, {edge, flags});
    if (flags & EdgeAdjust)
        AdjustForEdge(rect, edge, flags);
    return true;
}

void CRecordingGDC::DrawEllipse(const Rect& r, int penFlag, ColorRef color)
{
    RecordRect("DrawEllipse", r, {penFlag, ColorArg(color)});
}

void CRecordingGDC::DrawArc(const Rect& r, int startDegrees, int sweepDegrees, int penFlag, ColorRef color)
{
    RecordRect("DrawArc", r, {startDegrees, sweepDegrees, penFlag, ColorArg(color)});
}

void CRecordingGDC::FillRect(const Rect& r, ColorRef color)
{
    RecordRect("FillRect", r, {ColorArg(color)});
}

void CRecordingGDC::FillEllipse(const Rect& r, ColorRef color)
{
    RecordRect("FillEllipse", r, {ColorArg(color)});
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
    StateChanged();
    m_saved.resize(keep);
    return true;
}

int CRecordingGDC::ExcludeClipRect(const Rect& r)
{
    RecordRect("ExcludeClipRect", r);
    m_state.clip.excluded.push_back(r);
    StateChanged();
    return 3;
}

int CRecordingGDC::IntersectClipRect(const Rect& r)
{
    RecordRect("IntersectClipRect", r);
    StateChanged();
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
