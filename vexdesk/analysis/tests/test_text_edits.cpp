/*
 * Plays the same edit sequences through two implementations and expects equal texts: a buffer that
 * changes at once and moves its marks along, and CTextEdits, which collects the edits and writes
 * the result in Build. Steps name positions of the original text, so a sequence has to work from
 * later positions to earlier ones; otherwise the buffer would already have shifted the places that
 * follow. A second test covers edits refused at once and a clash found only by Build.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utils/TextFile.h"
#include "vexdesk/analysis/TextEdits.h"

namespace vexdesk {
namespace {

// One step of an edit sequence, given in positions of the original text, as
// a rewrite makes them: later positions first, marks set before.
struct Step {
    // The kind decides how a and b are read. Replace and Erase take a range whose end is excluded,
    // Insert uses a alone as its position, and both mark steps hold the mark index in a.
    enum Kind { SetMark, Insert, AtMark, Replace, Erase } kind;
    int a = 0;  // position, from, or mark index
    int b = 0;  // to, or mark flags
    const char* text = "";
};

// The buffer with movable marks, edited in sequence, is the reference.
std::string ApplyToBuffer(const std::string& original, const std::vector<Step>& steps)
{
    utils::CTextFile buffer(original);
    for (const Step& step : steps) {
        switch (step.kind) {
        // Takes the packed value of M apart again: M(31, 1) is 63, which gives position 31 and
        // flag 1, and M(25, 0) is 50, which gives 25 and 0.
        case Step::SetMark: buffer.SetMark(step.a, step.b >> 1, step.b & 1); break;
        case Step::Insert: EXPECT_TRUE(buffer.Insert(step.a, step.text)); break;
        // Earlier insertions may have moved the mark, so its present position is asked for at each
        // step.
        case Step::AtMark: EXPECT_TRUE(buffer.Insert(buffer.GetMark(step.a), step.text)); break;
        case Step::Replace: EXPECT_TRUE(buffer.Replace(step.a, step.b, step.text)); break;
        case Step::Erase: EXPECT_TRUE(buffer.Erase(step.a, step.b)); break;
        }
    }
    return std::string(buffer.GetData(), buffer.GetLength());
}

std::string ApplyInOnePass(const std::string& original, const std::vector<Step>& steps)
{
    CTextEdits edits(original);
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::SetMark: edits.SetMark(step.a, step.b >> 1, step.b & 1); break;
        case Step::Insert: EXPECT_TRUE(edits.Insert(step.a, step.text)); break;
        // Here the mark itself is named and no position is looked up, since the text has not
        // changed yet.
        case Step::AtMark: EXPECT_TRUE(edits.InsertAtMark(step.a, step.text)); break;
        case Step::Replace: EXPECT_TRUE(edits.Replace(step.a, step.b, step.text)); break;
        case Step::Erase: EXPECT_TRUE(edits.Erase(step.a, step.b)); break;
        }
    }
    std::string out;
    // Only now are the collected edits applied, which is why the loop can go on using original
    // positions.
    EXPECT_TRUE(edits.Build(out));
    return out;
}

// Mark position p with flag f packs as p * 2 + f.
constexpr int M(int position, int flag) { return position * 2 + flag; }

TEST(TextEdits, OnePassMatchesTheBufferWithMarks)
{
    // Range 6 to 13 covers "TR 0 1;" without its line break, and 6 to 15 takes the break too, up
    // to the P of PRINT. A change to this text shifts every number in the cases below.
    const std::string text = "*TR;\r\nTR 0 1;\r\nPRINT a;\r\nRUN;\r\n*END;";
    // Offsets: TR at 6, PRINT at 15, RUN at 25, *END at 31.
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Under flag 0 a second insertion at the mark lands in front of the first, so INIT followed by
    // MODIFY reads MODIFY, INIT. Under flag 1 the mark moves behind what was inserted, and the
    // order stays.
    const std::vector<Case> cases = {
        {"replace later, then earlier",
         {{Step::Replace, 25, 29, "RUN HOLD;"}, {Step::Replace, 15, 23, "PRINT b, c;"}, {Step::Replace, 6, 13, "DC;"}}},
        {"flag 0 reverses insertions",
         {{Step::SetMark, 0, M(6, 0)},
          {Step::SetMark, 1, M(25, 0)},
          {Step::AtMark, 1, 0, "INIT x=1;\r\n"},
          {Step::AtMark, 1, 0, "MODIFY p=2;\r\n"},
          {Step::AtMark, 0, 0, "TR 0 2;\r\n"}}},
        {"flag 1 keeps the order",
         {{Step::SetMark, 0, M(31, 1)},
          {Step::SetMark, 1, M(31, 1)},
          {Step::AtMark, 0, 0, "*AC;\r\n"},
          {Step::AtMark, 0, 0, "FREQ 1 2;\r\n"},
          {Step::AtMark, 1, 0, "PRINT;\r\n"},
          {Step::AtMark, 1, 0, "RUN;\r\n"}}},
        {"new sections at one place, the last made first",
         {{Step::SetMark, 0, M(31, 1)},
          {Step::SetMark, 1, M(31, 1)},
          {Step::AtMark, 0, 0, "*FRE;\r\n"},
          {Step::AtMark, 0, 0, "FREQ;\r\n"},
          {Step::AtMark, 1, 0, "RUN;\r\n"},
          {Step::SetMark, 0, M(31, 1)},
          {Step::SetMark, 1, M(31, 1)},
          {Step::AtMark, 0, 0, "*PZ;\r\n"},
          {Step::AtMark, 1, 0, "TRAN;\r\n"},
          {Step::AtMark, 0, 0, "RESET;\r\n"},
          {Step::AtMark, 1, 0, "RUN;\r\n"},
          {Step::Insert, 31, 0, ":end\r\n"}}},
        {"mixed flags at one place",
         {{Step::SetMark, 0, M(25, 1)},
          {Step::SetMark, 1, M(25, 0)},
          {Step::AtMark, 0, 0, "A;"},
          {Step::AtMark, 1, 0, "B;"},
          {Step::AtMark, 0, 0, "C;"},
          {Step::AtMark, 1, 0, "D;"},
          {Step::Insert, 25, 0, "E;"}}},
        {"mode command lands in front of RESET",
         {{Step::SetMark, 0, M(6, 0)},
          {Step::SetMark, 1, M(25, 0)},
          {Step::Erase, 6, 15},
          {Step::Insert, 6, 0, "RESET;\r\n"},
          {Step::AtMark, 0, 0, "TR 0 5;\r\n"}}},
        {"insertion in front of a replaced command",
         {{Step::Replace, 6, 13, "DCTR 0 1;"}, {Step::Insert, 6, 0, "RESET;\r\n"}}},
        {"deletion up to a mark",
         {{Step::SetMark, 1, M(25, 0)}, {Step::Erase, 15, 25}, {Step::AtMark, 1, 0, "PRINT;\r\n"}}},
        {"edits at both ends",
         {{Step::Insert, static_cast<int>(text.size()), 0, "\r\n"}, {Step::Replace, 0, 4, "*TR;:c"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyInOnePass(text, c.steps), ApplyToBuffer(text, c.steps)) << c.what;
}

TEST(TextEdits, RefusesEditsItCannotMake)
{
    const std::string text = "abcdef";
    CTextEdits edits(text);
    // The text has 6 characters. Position 6, its end, would still be a place to insert, as the
    // case with edits at both ends shows; 7 is beyond it.
    EXPECT_FALSE(edits.Insert(7, "x"));
    EXPECT_FALSE(edits.Insert(-1, "x"));
    // A range that runs backwards is refused, and so is the next one, whose end 9 lies past the
    // text.
    EXPECT_FALSE(edits.Replace(4, 2, "x"));
    EXPECT_FALSE(edits.Erase(3, 9));
    // Refused edits leave no trace, so Build gives back the original text.
    EXPECT_EQ(edits.EditCount(), 0u);
    std::string out = "untouched";
    ASSERT_TRUE(edits.Build(out));
    EXPECT_EQ(out, text);

    // Each of these two edits is valid alone, but 1 to 4 and 3 to 5 both claim the "d" at position
    // 3. The clash comes out in Build, which fails and leaves out as it was.
    EXPECT_TRUE(edits.Erase(1, 4));
    EXPECT_TRUE(edits.Replace(3, 5, "x"));
    out = "untouched";
    EXPECT_FALSE(edits.Build(out));
    EXPECT_EQ(out, "untouched");
}

}  // namespace
}  // namespace vexdesk
