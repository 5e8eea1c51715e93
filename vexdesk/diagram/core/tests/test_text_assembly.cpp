// The in-place update's one forward pass against the same edits made
// literally on one buffer, from the last statement to the first.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "utils/TextFile.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"
#include "vexdesk/text/format/StatementText.h"

namespace {

using vexdesk::modeltext::AssembleEditedText;
using vexdesk::modeltext::StatementEdit;
using vexdesk::modeltext::TextEditPlan;

// Makes the plan's edits one by one on a real buffer, to give the result the single pass must
// match. All positions in the plan refer to the original text, so the edits run from the back to
// the front: each one moves only what lies behind it, and the positions still to be used stay
// right.
std::string BufferEditedText(const std::string& original, const TextEditPlan& plan, int* endMark)
{
    utils::CTextFile buffer(original);
    // The insert position lies behind the statements and moves with each edit of them, so a mark
    // carries it along. It is set to follow insertion, so that it ends up behind the new text.
    buffer.SetMark(0, plan.insertPosition, utils::CTextFile::MarkFollowsInsertion);
    for (auto it = plan.statements.rbegin(); it != plan.statements.rend(); ++it) {
        if (it->erase) {
            int end = it->end;
            // The end of an erase is looked up in the buffer as edited so far. If the next
            // statement was already replaced by text that starts with a blank, the erase takes
            // that blank too, and the forward pass has to come to the same result.
            vexdesk::SkipBlanksAndComments(buffer, end);
            EXPECT_TRUE(buffer.Erase(it->start, end));
        } else {
            EXPECT_TRUE(buffer.Replace(it->start, it->end, it->replacement));
        }
    }
    EXPECT_TRUE(buffer.Insert(buffer.GetMark(0), plan.insertText));
    *endMark = buffer.GetMark(0);
    // Poles stand before the statements and the title before the poles, so both come last. A
    // negative start means that there is no such text to replace: poles are then left alone, while
    // a title is inserted instead.
    if (plan.poleStart >= 0) {
        EXPECT_TRUE(buffer.Replace(plan.poleStart, plan.poleEnd, plan.poleText));
    }
    if (plan.titleStart >= 0) {
        EXPECT_TRUE(buffer.Replace(plan.titleStart, plan.titleEnd, plan.titleText));
    } else {
        EXPECT_TRUE(buffer.Insert(plan.titleInsertPosition, plan.titleText));
    }
    return std::string(buffer.GetData(), static_cast<std::size_t>(buffer.GetLength()));
}

// Blanks, line ends, comments and plain words, so that erases run into
// neighbours and into new text that itself starts with blanks.
std::string RandomFiller(std::mt19937& random, int maxPieces)
{
    static const char* const pieces[] = {" ", "\t", "\r", "\n", "\r\n", ": note", ":", "w", ";"};
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, maxPieces)(random);
    for (int i = 0; i < count; ++i)
        text += pieces[std::uniform_int_distribution<int>(0, 8)(random)];
    return text;
}

TEST(TextAssembly, OneForwardPassEqualsEditsOfOneBuffer)
{
    // A fixed seed repeats the same rounds on each run of a build, so a failing round can be found
    // again by its number.
    std::mt19937 random(20261215);
    for (int round = 0; round < 3000; ++round) {
        TextEditPlan plan;
        std::string text;
        const bool titled = random() % 2;
        if (titled) {
            plan.titleStart = 0;
            text = "*: old";
            plan.titleEnd = static_cast<int>(text.size());
            text += "\r\n";
        }
        const int header = static_cast<int>(text.size());
        text += "NAME ";
        if (random() % 2) {
            plan.poleStart = static_cast<int>(text.size());
            text += "A, B;";
            plan.poleEnd = static_cast<int>(text.size());
            plan.poleText = RandomFiller(random, 2) + "A,\r\nC;\r\n";
        }
        text += "\r\n";
        const int items = std::uniform_int_distribution<int>(0, 8)(random);
        for (int i = 0; i < items; ++i) {
            text += RandomFiller(random, 4);
            StatementEdit edit;
            // Taken after the filler, so start and end enclose just the statement, and the blanks
            // and comments around it belong to no edit. Statements enter the plan in ascending
            // order, which the backward walk relies on.
            edit.start = static_cast<int>(text.size());
            text += "S" + std::to_string(i) + " = " + std::to_string(round % 7) + ";";
            edit.end = static_cast<int>(text.size());
            switch (random() % 3) {
            case 0:
                edit.erase = true;
                plan.statements.push_back(edit);
                break;
            case 1:
                edit.replacement = RandomFiller(random, 3) + "T" + std::to_string(i) + RandomFiller(random, 2);
                plan.statements.push_back(edit);
                break;
            default:  // left as written
                break;
            }
        }
        text += RandomFiller(random, 4);
        plan.insertPosition = static_cast<int>(text.size());
        text += "*END;" + RandomFiller(random, 2);
        if (random() % 2)
            plan.insertText = "NEW1;\r\n" + RandomFiller(random, 2);
        // A replaced title leaves the old line end in place, as titleEnd lies before it, while an
        // inserted title must bring its own.
        plan.titleText = titled ? "*: new" : "*: new\r\n";
        plan.titleInsertPosition = titled ? 0 : (random() % 2 ? 0 : header);

        int literalMark = -1;
        int assembledMark = -1;
        const std::string literal = BufferEditedText(text, plan, &literalMark);
        const std::string assembled = AssembleEditedText(text, plan, &assembledMark);
        ASSERT_EQ(assembled, literal) << "round " << round << " of\n" << text;
        // The title is the only edit before the mark that comes later.
        const int titleShift = static_cast<int>(plan.titleText.size()) -
                               (plan.titleStart >= 0 ? plan.titleEnd - plan.titleStart : 0);
        // The literal mark was read before the poles and title were edited, so their change in
        // length is added. Poles "A, B;" replaced by "A,\r\nC;\r\n" with no filler give 8 - 5 = 3.
        // An inserted title gives 8, a replaced one 6 - 6 = 0.
        const int poleShift = plan.poleStart >= 0
                                  ? static_cast<int>(plan.poleText.size()) - (plan.poleEnd - plan.poleStart)
                                  : 0;
        ASSERT_EQ(assembledMark, literalMark + titleShift + poleShift) << "round " << round;
    }
}

TEST(TextAssembly, EraseTakesTrailingCommentAndOneLineEnd)
{
    struct Case {
        const char* text;
        int start;
        int end;
        const char* result;
    };
    // The end is the position after the semicolon. In the first case the erase runs from 4 over
    // the blank, the comment and its "\r\n" up to B. In the second it takes one "\n" and leaves
    // the empty line.
    const Case cases[] = {
        {"A=1; : c\r\nB=2;\r\n*END;", 0, 4, "B=2;\r\n*END;"},
        {"A=1;\n\nB=2;\n*END;", 0, 4, "\nB=2;\n*END;"},       // one line end only
        {"A=1; B=2;\n*END;", 0, 4, "B=2;\n*END;"},             // stops at the next statement
        {"X A=1;*END;", 2, 6, "X *END;"},                       // nothing to take
        {"A=1;\t:c", 0, 4, ""},                                  // up to the end of the text
    };
    for (const Case& c : cases) {
        TextEditPlan plan;
        plan.statements.push_back({c.start, c.end, true, std::string()});
        // The insert position is the end of the text and no new text is set, so the erase alone
        // shapes the result.
        plan.insertPosition = static_cast<int>(std::string(c.text).size());
        EXPECT_EQ(AssembleEditedText(c.text, plan, nullptr), c.result) << c.text;
    }
}

}  // namespace
