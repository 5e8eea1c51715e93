/*
 * Records drawing calls in memory as a compact byte stream and turns it back into full records on
 * demand. A call goes through Record() or RecordRect() to Append(), which writes kind, state index
 * and text length; the caller then adds the arguments and moves m_write on. Selections, colours
 * and clips change m_state and raise a flag, upon which the next operation looks its state up in
 * m_states. Read() must walk the bytes in order, since an operation's place, text and often its
 * state follow from those before it. Writer and reader share the kind table and chunk rule.
 */
#include "platform/gdc/RecordingGDC.h"

#include "platform/gdc/MeasureDC.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

namespace gdc {

// The values index OpKinds, so both lists keep one order; the assertions in Read() catch a missing
// row but not two swapped ones.
enum class CRecordingGDC::OpKind : std::uint8_t {
    MoveTo,
    LineTo,
    TextOut,
    TextOutRotated,
    BeginPath,
    EndPath,
    StrokePath,
    StrokeAndFillPath,
    SelectFont,
    SelectBrush,
    SelectPen,
    SetBkColor,
    SetTextColor,
    DrawEdge,
    DrawEllipse,
    DrawArc,
    FillRect,
    FillEllipse,
    SaveDC,
    RestoreDC,
    ExcludeClipRect,
    IntersectClipRect,
};

namespace {

long long ColorArg(ColorRef color)
{
    return color == CurrentPenColor ? -1 : static_cast<long long>(color);
}

// The clip operations count as drawing here, so ExcludeClipRect and IntersectClipRect stay in
// DrawTrace().
bool IsStateOp(const std::string& name)
{
    return name.starts_with("Select") || name.starts_with("Set") || name == "SaveDC" || name == "RestoreDC";
}

struct OpKindInfo {
    const char* name;
    // How many numbers follow in the stream. Nothing there marks an operation's end, so a wrong
    // count would make Read() take the next operation's bytes for arguments. For operations on a
    // rectangle its four sides count too: DrawArc has 4 + 4 = 8.
    int args;
    bool text;
};

// By OpKind.
constexpr OpKindInfo OpKinds[] = {
    {"MoveTo", 2, false},        {"LineTo", 2, false},           {"TextOut", 2, true},
    {"TextOutRotated", 3, true}, {"BeginPath", 0, false},        {"EndPath", 0, false},
    {"StrokePath", 0, false},    {"StrokeAndFillPath", 0, false}, {"SelectFont", 4, true},
    {"SelectBrush", 2, false},   {"SelectPen", 3, false},        {"SetBkColor", 1, false},
    {"SetTextColor", 1, false},  {"DrawEdge", 6, false},         {"DrawEllipse", 6, false},
    {"DrawArc", 8, false},       {"FillRect", 5, false},         {"FillEllipse", 5, false},
    {"SaveDC", 0, false},        {"RestoreDC", 1, false},        {"ExcludeClipRect", 4, false},
    {"IntersectClipRect", 4, false},
};

// The bit of an operation's first byte above its kind: a state index follows.
constexpr unsigned char RecordingNewState = 1 << 7;

// The most bytes an operation takes: its kind, a state index, a text length
// and its arguments, each number in at most ten bytes.
constexpr std::size_t RecordingMaxOpBytes = 1 + 5 + 10 + 8 * 10;

// Chunks grow from a quarter of a kilobyte, which most tests stay within, to
// 64 KiB, which the allocator hands out without a mapping of its own.
std::size_t RecordingChunkBytes(std::size_t chunk)
{
    // Sizes are not stored: Append() and Read() both derive them from the chunk's index. Chunk 0
    // has 256 bytes, chunk 1 has 512, and from chunk 8 on each has 256 << 8 = 65536.
    return std::size_t{256} << std::min<std::size_t>(chunk, 8);
}

// Seven bits a byte, the lowest first, the top bit set on all but the last.
unsigned char* RecordingPut(unsigned char* out, std::uint64_t value)
{
    // 300 leaves as 0xAC 0x02: its low seven bits, 0x2C, with the top bit set, then 300 >> 7 = 2.
    // Zero still takes one byte.
    while (value >= 0x80) {
        *out++ = static_cast<unsigned char>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<unsigned char>(value);
    return out;
}

std::uint64_t RecordingGet(const unsigned char*& in)
{
    std::uint64_t value = 0;
    // The pointer must stand at a number written by RecordingPut(), whose last byte ends the loop
    // and leaves it just past the number. 0xAC 0x02 gives 0x2C + (2 << 7) = 300.
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = *in++;
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
    }
}

// Small magnitudes of either sign in few bytes: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
std::uint64_t RecordingZigZag(long long value)
{
    // The right shift spreads the sign over all the bits, so a negative value is flipped after
    // doubling: -2 becomes -4 and then 3. Without this a small negative number would take ten
    // bytes.
    return static_cast<std::uint64_t>(value) << 1 ^ static_cast<std::uint64_t>(value >> 63);
}

long long RecordingUnZigZag(std::uint64_t value)
{
    return static_cast<long long>(value >> 1 ^ (~(value & 1) + 1));
}

void Combine(std::size_t& hash, std::size_t value)
{
    hash ^= value + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
}

void Combine(std::size_t& hash, const Rect& r)
{
    for (const int side : {r.left, r.top, r.right, r.bottom})
        Combine(hash, static_cast<std::size_t>(static_cast<unsigned>(side)));
}

// Of a kept state or the device's current one, which have the same members.
template <class Drawn>
std::size_t RecordingStateHash(const Drawn& state)
{
    // The position is left out, here and in RecordingSameState(), so moving it makes no new state.
    // States that compare equal must also hash alike, or one would be kept twice.
    std::size_t hash = std::hash<std::string>()(state.font.face);
    for (const long long value :
         {static_cast<long long>(state.pen.style), static_cast<long long>(state.pen.width),
          static_cast<long long>(state.pen.color), static_cast<long long>(state.pen.flatEnds),
          static_cast<long long>(state.brush.style), static_cast<long long>(state.brush.color),
          static_cast<long long>(state.font.height), static_cast<long long>(state.font.weight),
          static_cast<long long>(state.font.italic), static_cast<long long>(state.font.underline),
          static_cast<long long>(state.textColor), static_cast<long long>(state.bkColor),
          static_cast<long long>(state.clip.clipped)})
        Combine(hash, static_cast<std::size_t>(value));
    Combine(hash, state.clip.intersect);
    for (const Rect& r : state.clip.excluded)
        Combine(hash, r);
    return hash;
}

// The cheap comparisons first: states met while drawing mostly differ in a colour.
template <class Kept, class Current>
bool RecordingSameState(const Kept& kept, const Current& current)
{
    return kept.pen == current.pen && kept.textColor == current.textColor && kept.brush == current.brush &&
           kept.bkColor == current.bkColor && kept.font == current.font && kept.clip == current.clip;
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
    // Only operations added since the last call are read; m_expandedTo remembers where that one
    // stopped.
    while (m_expanded.size() < m_opCount)
        Read(m_expandedTo, &m_expanded.emplace_back());
    return m_expanded;
}

// Drops what was recorded but not the device's own state: m_state and m_saved stay, so selections,
// position and clip carry on. The flag is raised because m_states is now empty and the next
// operation must add its state anew.
void CRecordingGDC::Clear()
{
    m_chunks.clear();
    m_write = m_writeEnd = nullptr;
    m_characters.clear();
    m_states.clear();
    m_stateIndex.clear();
    m_recentCount = 0;
    m_opCount = 0;
    m_stateChanged = true;
    m_expanded.clear();
    m_expandedTo = {};
}

std::vector<std::string> CRecordingGDC::Trace() const
{
    std::vector<std::string> lines;
    lines.reserve(m_opCount);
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
    Cursor at;
    for (std::size_t i = 0; i < m_opCount; ++i) {
        // The first read, without a record, finds the kind and moves the cursor on; only a match
        // is read again in full, from this copy. It also carries the state index and text position
        // reached so far, which the second read needs.
        Cursor start = at;
        if (OpKinds[static_cast<int>(Read(at, nullptr))].name == name)
            Read(start, &ops.emplace_back());
    }
    return ops;
}

CRecordingGDC::OpKind CRecordingGDC::Read(Cursor& at, RecordedOp* op) const
{
    static_assert(std::size(OpKinds) == static_cast<std::size_t>(OpKind::IntersectClipRect) + 1);
    static_assert(std::size(OpKinds) < RecordingNewState);
    // The same test as in Append(), so the reader leaves a chunk exactly where the writer did. In
    // the first chunk of 256 bytes an operation may start at byte 160, where 96 are left, but not
    // at 161.
    if (RecordingChunkBytes(at.chunk) - at.byte < RecordingMaxOpBytes) {
        ++at.chunk;
        at.byte = 0;
    }
    const unsigned char* const start = m_chunks[at.chunk].get() + at.byte;
    const unsigned char* in = start;
    const unsigned char first = *in++;
    const auto kind = static_cast<OpKind>(first & ~RecordingNewState);
    const OpKindInfo& info = OpKinds[static_cast<int>(kind)];
    // Without the bit the operation was drawn in the state of the one before, which the cursor
    // still holds.
    if (first & RecordingNewState)
        at.state = static_cast<std::uint32_t>(RecordingGet(in));
    const std::size_t textSize = info.text ? static_cast<std::size_t>(RecordingGet(in)) : 0;
    const std::size_t text = at.character;
    at.character += textSize;
    if (op) {
        op->name = info.name;
        op->args.resize(static_cast<std::size_t>(info.args));
        for (long long& arg : op->args)
            arg = RecordingUnZigZag(RecordingGet(in));
        op->text.assign(m_characters, text, textSize);
        const DrawnState& state = m_states[at.state];
        op->pen = state.pen;
        op->brush = state.brush;
        op->font = state.font;
        op->textColor = state.textColor;
        op->bkColor = state.bkColor;
        op->clip = state.clip;
    } else {
        for (int i = 0; i < info.args; ++i)
            RecordingGet(in);
    }
    at.byte += static_cast<std::size_t>(in - start);
    return kind;
}

std::uint32_t CRecordingGDC::CurrentStateIndex()
{
    // Three steps, cheapest first: the states used last, then those of equal hash, then a new
    // entry. Hash matches are compared in full, because different states can share a hash.
    std::size_t found = m_states.size();
    for (std::size_t i = 0; i < m_recentCount; ++i)
        if (RecordingSameState(m_states[m_recent[i]], m_state)) {
            found = m_recent[i];
            break;
        }
    if (found == m_states.size()) {
        const std::size_t hash = RecordingStateHash(m_state);
        for (auto [it, end] = m_stateIndex.equal_range(hash); it != end; ++it)
            if (RecordingSameState(m_states[it->second], m_state)) {
                found = it->second;
                break;
            }
        if (found == m_states.size()) {
            m_stateIndex.emplace(hash, static_cast<std::uint32_t>(found));
            m_states.push_back(
                {m_state.pen, m_state.brush, m_state.font, m_state.textColor, m_state.bkColor, m_state.clip});
        }
    }
    // The found state moves to the front of the recent ones.
    const auto index = static_cast<std::uint32_t>(found);
    // With recent states 4, 7, 2, finding 2 gives place 2 and the order 2, 4, 7. A state not among
    // them goes in front, and once eight are held the shift drops the last.
    std::size_t place = 0;
    while (place < m_recentCount && m_recent[place] != index)
        ++place;
    if (place == m_recentCount && m_recentCount < RecentStates)
        ++m_recentCount;
    for (std::size_t i = std::min(place, RecentStates - 1); i > 0; --i)
        m_recent[i] = m_recent[i - 1];
    m_recent[0] = index;
    return index;
}

unsigned char* CRecordingGDC::Append(OpKind kind, std::string_view text)
{
    // At the start both pointers are null, so their difference of 0 brings the first chunk. Room
    // for the largest operation lets the writes below go unchecked; more than eight arguments
    // would need a larger RecordingMaxOpBytes.
    if (static_cast<std::size_t>(m_writeEnd - m_write) < RecordingMaxOpBytes) {
        const std::size_t bytes = RecordingChunkBytes(m_chunks.size());
        m_chunks.push_back(std::make_unique_for_overwrite<unsigned char[]>(bytes));
        m_write = m_chunks.back().get();
        m_writeEnd = m_write + bytes;
    }
    unsigned char* out = m_write;
    unsigned char& first = *out++;
    first = static_cast<unsigned char>(kind);
    // The state is looked up only after a change. If it turns out to be the same, as after setting
    // a colour to its old value, the index is not written again.
    if (m_stateChanged) {
        m_stateChanged = false;
        const std::uint32_t state = CurrentStateIndex();
        if (m_opCount == 0 || state != m_currentState) {
            m_currentState = state;
            first |= RecordingNewState;
            out = RecordingPut(out, state);
        }
    }
    if (OpKinds[static_cast<int>(kind)].text) {
        out = RecordingPut(out, text.size());
        m_characters += text;
    }
    ++m_opCount;
    return out;
}

void CRecordingGDC::Record(OpKind kind, std::initializer_list<long long> args, std::string_view text)
{
    unsigned char* out = Append(kind, text);
    for (const long long arg : args)
        out = RecordingPut(out, RecordingZigZag(arg));
    m_write = out;
}

void CRecordingGDC::RecordRect(OpKind kind, const Rect& r, std::initializer_list<long long> more)
{
    unsigned char* out = Append(kind, {});
    for (const long long arg : {r.left, r.top, r.right, r.bottom})
        out = RecordingPut(out, RecordingZigZag(arg));
    for (const long long arg : more)
        out = RecordingPut(out, RecordingZigZag(arg));
    m_write = out;
}

Point CRecordingGDC::MoveTo(int x, int y)
{
    Record(OpKind::MoveTo, {x, y});
    return std::exchange(m_state.position, Point{x, y});
}

bool CRecordingGDC::LineTo(int x, int y)
{
    Record(OpKind::LineTo, {x, y});
    m_state.position = {x, y};
    return true;
}

bool CRecordingGDC::TextOut(int x, int y, std::string_view text)
{
    Record(OpKind::TextOut, {x, y}, text);
    return true;
}

bool CRecordingGDC::TextOutRotated(int x, int y, int quarterTurns, std::string_view text)
{
    Record(OpKind::TextOutRotated, {x, y, quarterTurns}, text);
    return true;
}

void CRecordingGDC::BeginPath() { Record(OpKind::BeginPath, {}); }
void CRecordingGDC::EndPath() { Record(OpKind::EndPath, {}); }
void CRecordingGDC::StrokePath() { Record(OpKind::StrokePath, {}); }
void CRecordingGDC::StrokeAndFillPath() { Record(OpKind::StrokeAndFillPath, {}); }

Font CRecordingGDC::SelectFont(const Font& font)
{
    // Changed before recording, so a selection carries the new font in its own record;
    // SetBkColor() and SetTextColor() record first and carry the old colour, the new one showing
    // from the next operation.
    Font old = std::exchange(m_state.font, font);
    StateChanged();
    Record(OpKind::SelectFont, {font.height, font.weight, font.italic, font.underline}, font.face);
    return old;
}

Brush CRecordingGDC::SelectBrush(const Brush& brush)
{
    Brush old = std::exchange(m_state.brush, brush);
    StateChanged();
    Record(OpKind::SelectBrush, {static_cast<long long>(brush.style), ColorArg(brush.color)});
    return old;
}

Pen CRecordingGDC::SelectPen(const Pen& pen)
{
    Pen old = std::exchange(m_state.pen, pen);
    StateChanged();
    Record(OpKind::SelectPen, {static_cast<long long>(pen.style), pen.width, ColorArg(pen.color)});
    return old;
}

Size CRecordingGDC::GetTextExtent(std::string_view text)
{
    return CFixedMeasureDC::Extent(m_state.font.height, text);
}

ColorRef CRecordingGDC::SetBkColor(ColorRef color)
{
    Record(OpKind::SetBkColor, {ColorArg(color)});
    StateChanged();
    return std::exchange(m_state.bkColor, color);
}

ColorRef CRecordingGDC::SetTextColor(ColorRef color)
{
    Record(OpKind::SetTextColor, {ColorArg(color)});
    StateChanged();
    return std::exchange(m_state.textColor, color);
}

bool CRecordingGDC::DrawEdge(Rect& rect, unsigned edge, unsigned flags)
{
    // Recorded before the adjustment, so the record holds the rectangle as passed in.
    RecordRect(OpKind::DrawEdge, rect, {edge, flags});
    if (flags & EdgeAdjust)
        AdjustForEdge(rect, edge, flags);
    return true;
}

void CRecordingGDC::DrawEllipse(const Rect& r, int penFlag, ColorRef color)
{
    RecordRect(OpKind::DrawEllipse, r, {penFlag, ColorArg(color)});
}

void CRecordingGDC::DrawArc(const Rect& r, int startDegrees, int sweepDegrees, int penFlag, ColorRef color)
{
    RecordRect(OpKind::DrawArc, r, {startDegrees, sweepDegrees, penFlag, ColorArg(color)});
}

void CRecordingGDC::FillRect(const Rect& r, ColorRef color)
{
    RecordRect(OpKind::FillRect, r, {ColorArg(color)});
}

void CRecordingGDC::FillEllipse(const Rect& r, ColorRef color)
{
    RecordRect(OpKind::FillEllipse, r, {ColorArg(color)});
}

int CRecordingGDC::SaveDC()
{
    Record(OpKind::SaveDC, {});
    m_saved.push_back(m_state);
    return static_cast<int>(m_saved.size());
}

bool CRecordingGDC::RestoreDC(int saved)
{
    Record(OpKind::RestoreDC, {saved});
    const int keep = SavedStateIndex(saved, m_saved.size());
    if (keep < 0)
        return false;
    // Copied before the resize, which drops this entry and all saved after it.
    m_state = m_saved[keep];
    StateChanged();
    m_saved.resize(keep);
    return true;
}

int CRecordingGDC::ExcludeClipRect(const Rect& r)
{
    RecordRect(OpKind::ExcludeClipRect, r);
    m_state.clip.excluded.push_back(r);
    StateChanged();
    return 3;
}

int CRecordingGDC::IntersectClipRect(const Rect& r)
{
    RecordRect(OpKind::IntersectClipRect, r);
    StateChanged();
    ClipState& clip = m_state.clip;
    // The first rectangle is taken as it is, as there is none to intersect with. Later ones only
    // narrow it: {0, 0, 100, 50} and {40, 10, 200, 80} leave {40, 10, 100, 50}.
    if (!clip.clipped) {
        clip.clipped = true;
        clip.intersect = r;
    } else {
        clip.intersect = {std::max(clip.intersect.left, r.left), std::max(clip.intersect.top, r.top),
                          std::min(clip.intersect.right, r.right), std::min(clip.intersect.bottom, r.bottom)};
    }
    const Rect& c = clip.intersect;
    // An intersection of separate rectangles has crossed sides, say left 20 and right 10, and
    // counts as empty; it stays so, since left only grows and right only shrinks.
    return c.left >= c.right || c.top >= c.bottom ? 1 : clip.excluded.empty() ? 2 : 3;
}

int CRecordingGDC::GetPenWidth(int step) const
{
    return DevicePenWidth(step, m_options.printing, m_options.pixelsPerInch, m_options.zoom);
}

}  // namespace gdc
