/*
 * Checks the note markup codec and the functions that create, edit and move notes. The codec tests
 * pass strings straight through decoding, encoding and plain-text conversion. The note tests share
 * a view state whose axes and curve rectangle are filled in by hand, without rendering, so
 * expected values follow from round numbers. A note stores its curve as a variable index, while
 * the active curve and the choice given to the property function are positions in the state's
 * dependents.
 */
#include <gtest/gtest.h>

#include "PlotStateSupport.h"
#include "vexdesk/plot/core/PlotNotes.h"

namespace vexdesk {
namespace {

using test::MakePlot;

TEST(NoteCodec, RoundTripsAndCodes)
{
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"plain", "plain"},
        {"a\\\\b", "a\\b"},  // a literal backslash
        {"\\bBold\\b and \\iitalic", "Bold and italic"},
        {"x\\^2\\^\\_i", "x2i"},  // superscript then subscript
        {"\\b\\uboth", "both"},
        {"", ""},
    };
    // Encoding must give back the very same text, so the table holds only markup already in the
    // form the encoder writes.
    for (const auto& c : cases) {
        EXPECT_EQ(NotePlainText(c.text), c.plain) << c.text;
        EXPECT_EQ(EncodeNoteText(DecodeNoteText(c.text)), c.text) << c.text;
    }
    // A subscript right after a superscript ends one, then starts the other.
    const std::vector<NoteRun> runs = {{"x", {}},
                                       {"2", {false, false, false, NoteShift::Super}},
                                       {"i", {false, false, false, NoteShift::Sub}}};
    EXPECT_EQ(EncodeNoteText(runs), "x\\^2\\^\\_i");
    // A second code of the other shift replaces the first; unknown codes
    // and a trailing backslash are dropped.
    const std::vector<NoteRun> decoded = DecodeNoteText("\\^a\\_b\\qc\\");
    // Dropping \q leaves the format unchanged, so b and c join into one run and the count is two,
    // not three.
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].format.shift, NoteShift::Super);
    EXPECT_EQ(decoded[1].text, "bc");
    EXPECT_EQ(decoded[1].format.shift, NoteShift::Sub);
    // Codes at the end are not written.
    EXPECT_EQ(EncodeNoteText({{"a", {true}}, {"", {}}}), "\\ba");
}

TEST(NoteCodec, BlankTexts)
{
    EXPECT_TRUE(NoteTextIsBlank(" \t\r\n"));
    EXPECT_TRUE(NoteTextIsBlank("\\b \\b"));
    EXPECT_FALSE(NoteTextIsBlank("\\\\"));
    EXPECT_FALSE(NoteTextIsBlank(" x "));
}

class Notes : public ::testing::Test {
protected:
    std::unique_ptr<CPlot> plot = MakePlot("A", {{"t", {0, 100}}, {"a", {0, 100}}, {"b", {-10, 10}}});
    PlotViewState state{plot.get()};

    void SetUp() override
    {
        state.dependents = {1, 2};
        state.zoomLevels = {ZoomLevel{{0, 100}, {0, 100}, {-10, 10}}};
        state.xAxis.min = 0;
        state.xAxis.max = 100;
        // The axes run from -10 to 100 and from -1 to 10 over 110 pixels, so a pixel is one unit
        // on the first and 0.1 on the second.
        for (const double max : {100.0, 10.0}) {
            AxisScale y;
            y.min = -max / 10;
            y.max = max;
            y.ascending = false;
            state.yAxes.push_back(y);
        }
        state.curveAreaRects = {{0, 0, 100, 110}};
    }
};

TEST_F(Notes, ANewNoteSitsInTheMiddleOfTheActiveCurve)
{
    state.activeCurve = 1;
    const auto note = MakeNote(state, {"Sans", 14, 11});
    ASSERT_TRUE(note);
    EXPECT_EQ(note->curve, 2);
    EXPECT_EQ(note->face, "Sans");
    EXPECT_EQ(note->size, 14);
    EXPECT_EQ(note->anchor, 8);
    EXPECT_DOUBLE_EQ(note->x, 50);
    // This is the middle of b's range, -10 to 10; the middle of its drawn axis, -1 to 10, would be
    // 4.5.
    EXPECT_DOUBLE_EQ(note->y, 0);
    state.activeCurve = -1;
    EXPECT_EQ(MakeNote(state, {})->curve, 1);
    state.dependents.clear();
    EXPECT_FALSE(MakeNote(state, {}));
}

TEST_F(Notes, PropertiesKeepTheCurveWithoutAChoiceAndClampThePoint)
{
    PlotNote note;
    note.curve = 1;
    note.x = 50;
    note.y = 50;
    // In these calls the result is true only when the note changes curve; -1 and the out-of-range
    // 5 both leave it where it was.
    EXPECT_FALSE(ApplyNoteProperties(state, note, "\\bT", "Serif", 9, 4, -1));
    EXPECT_EQ(note.curve, 1);
    EXPECT_EQ(note.text, "\\bT");
    EXPECT_EQ(note.face, "Serif");
    // Onto b, whose axis ends at 10: the point comes in.
    EXPECT_TRUE(ApplyNoteProperties(state, note, "T", "Serif", 9, 4, 1));
    EXPECT_EQ(note.curve, 2);
    EXPECT_DOUBLE_EQ(note.y, 10);
    EXPECT_FALSE(ApplyNoteProperties(state, note, "T", "Serif", 9, 4, 5));
    EXPECT_EQ(note.curve, 2);
}

TEST_F(Notes, ADragMovesByTheValueDifference)
{
    PlotNote note;
    note.curve = 1;
    note.x = 20;
    note.y = 30;
    // The drag starts at pixel x 10 while the note stands at 20: only the distance between the two
    // points counts, so 5 pixels give 25.
    MoveNote(state, note, {10, 10}, {15, 21});
    EXPECT_DOUBLE_EQ(note.x, 25);
    EXPECT_DOUBLE_EQ(note.y, 19);  // 11 pixels of 1 down
}

}  // namespace
}  // namespace vexdesk
