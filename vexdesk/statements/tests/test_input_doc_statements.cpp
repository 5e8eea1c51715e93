/*
 * Checks that the adapter between the statement dialogs and a problem document edits the
 * document's own buffer. Replacements made through it can be undone there, ranges that do not fit
 * are refused, and a parse requested straight after an edit already sees the new text.
 */
#include "vexdesk/statements/InputDocStatements.h"

#include <gtest/gtest.h>

#include "language/ParseResults.h"
#include "vexdesk/text/InputDoc.h"

namespace {

TEST(InputDocStatements, DeclarationsAreUndoableEditsOfTheBuffer)
{
    vexdesk::CProblemDoc document;
    document.OnNewDocument();
    document.ReplaceText("*SYSTEM;\r\nSYSVAR x;\r\nR1 x, 0 = 1;\r\n*END;\r\n", nullptr, 9);
    document.SetModifiedFlag(false);
    vexdesk::CInputDocStatementDocument target(document);
    const std::string text = target.GetText();
    const int semicolon = static_cast<int>(text.find("x;")) + 1;
    // An empty range inserts without removing, here between x and its semicolon.
    ASSERT_TRUE(target.ReplaceRange(semicolon, semicolon, ",y"));
    // Searched again in the current text, because the insertion moved R1 two characters on.
    const int body = static_cast<int>(target.GetText().find("R1"));
    // The end is exclusive: the two characters behind R1, a blank and x, are replaced, and the
    // comma stays.
    ASSERT_TRUE(target.ReplaceRange(body + 2, body + 4, "\r\nz = 1;\r\n"));
    EXPECT_EQ(target.GetText(), "*SYSTEM;\r\nSYSVAR x,y;\r\nR1\r\nz = 1;\r\n, 0 = 1;\r\n*END;\r\n");
    // An end before the start and an end past the text are both refused, and the two undo steps
    // below show that neither left an edit behind.
    EXPECT_FALSE(target.ReplaceRange(5, 4, "bad"));
    EXPECT_FALSE(target.ReplaceRange(0, 100000, "bad"));
    target.SetModified();
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(document.GetTextBuffer().GetUndoActionCode(), vexdesk::DeclarationActionCode);
    document.GetTextBuffer().Undo();
    document.GetTextBuffer().Undo();
    EXPECT_EQ(target.GetText(), text);
    EXPECT_FALSE(target.IsSubmodel());
}

}  // namespace

namespace {

// A parse asked for right after an edit (System Parameters pairs its rows
// with it) sees the edited text.
TEST(InputDocStatements, AParseRightAfterAnEditSeesIt)
{
    vexdesk::CProblemDoc document;
    document.OnNewDocument();
    document.ReplaceText("*SYSTEM;\r\na = 1;\r\nR1 x, 0 = a;\r\n*END;\r\n", nullptr, 9);
    CSystemInfo* before = document.GetInfo(true);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->definitions.size(), 1u);
    // GetInfo hands out a reference that the caller gives back.
    before->Release();
    vexdesk::CInputDocStatementDocument target(document);
    const int at = static_cast<int>(target.GetText().find("R1"));
    ASSERT_TRUE(target.ReplaceRange(at, at, "b = 2;\r\n"));
    CSystemInfo* after = document.GetInfo(true);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->definitions.size(), 2u);
    after->Release();
}

}  // namespace
