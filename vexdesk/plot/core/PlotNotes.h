#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdc/GdcTypes.h"
#include "vexdesk/plot/core/PlotViewState.h"

// The text of a note and its place: the codes that switch bold, italic,
// underline, superscript and subscript, and where notes go when they are
// made, edited and dragged.

namespace vexdesk {

enum class NoteShift { None, Super, Sub };

struct NoteFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    NoteShift shift = NoteShift::None;
    friend bool operator==(const NoteFormat&, const NoteFormat&) = default;
};

struct NoteRun {
    std::string text;
    NoteFormat format;
    friend bool operator==(const NoteRun&, const NoteRun&) = default;
};

// "\b", "\i", "\u" toggle; "\^" and "\_" toggle and exclude each other;
// "\\" is one backslash. Other codes and a lone backslash at the end are
// dropped. Runs come out non-empty and merged.
std::vector<NoteRun> DecodeNoteText(std::string_view text);
// Codes only where the format changes, none at the end.
std::string EncodeNoteText(const std::vector<NoteRun>& runs);
// The text without its codes.
std::string NotePlainText(std::string_view text);
// True when only spaces, tabs, CR and LF remain of the plain text.
bool NoteTextIsBlank(std::string_view text);

struct NoteDefaults {
    std::string face = "Arial";
    int size = 12;
    int anchor = 0;
};

// A note on the active curve (or the first) in the middle of the current
// ranges; null when nothing is drawn.
std::unique_ptr<PlotNote> MakeNote(const PlotViewState& state, const NoteDefaults& defaults);
// Sets what the text-properties window edits; a curve position of -1 keeps
// the note's curve. The point is clamped into the axes; true when that moved
// it.
bool ApplyNoteProperties(const PlotViewState& state, PlotNote& note, const std::string& text, const std::string& face,
                         int size, int anchor, int curvePosition);
// A dragged note moves by the value difference of the two pixels on its
// curve's axes.
void MoveNote(const PlotViewState& state, PlotNote& note, gdc::Point from, gdc::Point to);

}  // namespace vexdesk
