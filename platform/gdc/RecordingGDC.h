#pragma once

#include "platform/gdc/GDC.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gdc {

// The clip a recorded operation was drawn under.
struct ClipState {
    bool clipped = false;  // intersect holds the clip rectangle
    Rect intersect;
    std::vector<Rect> excluded;
    friend bool operator==(const ClipState&, const ClipState&) = default;
};

// One operation with its arguments and the state it was drawn in.
struct RecordedOp {
    std::string name;  // the operation's name, "LineTo", "SelectPen", ...
    std::vector<long long> args;
    std::string text;
    Pen pen;
    Brush brush;
    Font font;
    ColorRef textColor = 0;
    ColorRef bkColor = 0;
    ClipState clip;

    // The name, the arguments and a text in double quotes, blank-separated:
    // "LineTo 10 20", "TextOut 0 0 \"a\"".
    std::string Describe() const;
};

struct RecordingOptions {
    bool printing = false;
    int pixelsPerInch = 96;
    double zoom = 1.0;
};

// A device that keeps every operation instead of drawing; tests of plots and
// diagrams assert on what it kept. Text is measured with fixed metrics
// (CFixedMeasureDC), pen widths and line heights follow the screen device.
//
// Recording is cheap per operation: each operation is kept compactly, its
// state as the index of a state kept once for all the operations drawn in
// it. Ops() builds the full records on first use after new operations, so a
// recording device is not shared between threads.
class CRecordingGDC : public CGDC {
public:
    explicit CRecordingGDC(RecordingOptions options = {});

    const std::vector<RecordedOp>& Ops() const;
    std::size_t OpCount() const { return m_opCount; }
    // Describe() of every operation.
    std::vector<std::string> Trace() const;
    // The same without selections, colour settings and SaveDC/RestoreDC.
    std::vector<std::string> DrawTrace() const;
    std::vector<RecordedOp> OpsNamed(std::string_view name) const;
    void Clear();
    Point GetCurrentPosition() const { return m_state.position; }
    const ClipState& GetClip() const { return m_state.clip; }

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
    bool IsPrinting() const override { return m_options.printing; }
    int SaveDC() override;
    bool RestoreDC(int saved) override;
    int ExcludeClipRect(const Rect& r) override;
    int IntersectClipRect(const Rect& r) override;
    int GetPenWidth(int step) const override;
    ColorRef SetTextColor(ColorRef color) override;
    int GetFontScale() const override { return 1; }
    double GetFontUnitsPerPoint() const override { return m_options.pixelsPerInch / 72.0; }
    int GetTextLineHeight() const override { return ScreenLineHeight(m_state.font); }

private:
    struct State : DeviceState {
        ClipState clip;
    };

    // The state an operation is drawn in.
    struct DrawnState {
        Pen pen;
        Brush brush;
        Font font;
        ColorRef textColor = 0;
        ColorRef bkColor = 0;
        ClipState clip;
        friend bool operator==(const DrawnState&, const DrawnState&) = default;
    };
    enum class OpKind : std::uint8_t;
    // Where reading the recorded bytes is.
    struct Cursor {
        std::size_t chunk = 0;
        std::size_t byte = 0;
        std::size_t character = 0;
        std::uint32_t state = 0;
    };

    void Record(OpKind kind, std::initializer_list<long long> args, std::string_view text = {});
    void RecordRect(OpKind kind, const Rect& r, std::initializer_list<long long> more = {});
    // Writes the operation's kind, state and text length; the arguments go
    // to the place returned.
    unsigned char* Append(OpKind kind, std::string_view text);
    // The selections or the clip changed: the next operation takes a new state.
    void StateChanged() { m_stateChanged = true; }
    // The index in m_states of the current state, added when new.
    std::uint32_t CurrentStateIndex();
    // The operation at the cursor, which moves past it; op is filled when given.
    OpKind Read(Cursor& at, RecordedOp* op) const;

    RecordingOptions m_options;
    State m_state;
    std::vector<State> m_saved;
    // Per operation a byte of its kind, then as variable-length numbers the
    // index of its state in m_states when it differs from the previous
    // operation's, the length of its text, which goes to m_characters, and
    // its arguments: a line takes about seven bytes. The bytes are kept in
    // chunks that are never moved, so recording much costs no copies; an
    // operation never straddles two chunks.
    std::vector<std::unique_ptr<unsigned char[]>> m_chunks;
    unsigned char* m_write = nullptr;
    unsigned char* m_writeEnd = nullptr;
    std::string m_characters;
    std::vector<DrawnState> m_states;
    // The indexes in m_states by their hash, so that each state is kept once.
    std::unordered_multimap<std::size_t, std::uint32_t> m_stateIndex;
    // The states taken last, the latest first: drawing goes back and forth
    // between a few, found here without hashing.
    static constexpr std::size_t RecentStates = 8;
    std::uint32_t m_recent[RecentStates] = {};
    std::size_t m_recentCount = 0;
    std::size_t m_opCount = 0;
    std::uint32_t m_currentState = 0;
    bool m_stateChanged = true;
    // The full records of the first operations, extended by Ops().
    mutable std::vector<RecordedOp> m_expanded;
    mutable Cursor m_expandedTo;
};

}  // namespace gdc
