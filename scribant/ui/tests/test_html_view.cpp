/*
 * Runs the page view's commands on a document and checks the text and caret they leave. Each test
 * fills the buffer through SetText, places the caret or a selection, executes a command by its id
 * and reads the document back. Points give the column first, then the line, both from 0.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/StandardCommands.h"
#include "platform/tests/TestSupport.h"
#include "scribant/core/HtmlEditing.h"
#include "scribant/ui/HtmlDoc.h"
#include "scribant/ui/HtmlView.h"

namespace {

using editkit::TextPoint;

// A page in a view of its own, as the program shows it.
class HtmlViewTest : public testing::Test {
protected:
    HtmlViewTest() : m_view(new scribant::CHtmlView)
    {
        m_document.OnNewDocument();
        m_document.AddView(m_view.get());
        m_view->OnInitialUpdate();
    }
    ~HtmlViewTest() override
    {
        // Detached first, so that the document keeps no pointer to a view that is gone.
        m_document.RemoveView(m_view.get());
        m_view.reset();
        platform::test::FlushDeletes();
    }
    void SetText(const std::string& text)
    {
        auto& buffer = m_document.GetTextBuffer();
        const int last = buffer.GetLineCount() - 1;
        // The end of the text is the end of its last line: {1, 2} for "x\r\nab cd\r\ny".
        buffer.DeleteText({0, 0}, {buffer.GetLineLength(last), last}, 0);
        buffer.InsertText({0, 0}, QString::fromStdString(text), 0);
    }
    std::string Text() const { return m_document.GetTextBuffer().GetText(); }

    scribant::CHtmlDoc m_document;
    std::unique_ptr<scribant::CHtmlView> m_view;
};

}  // namespace

TEST_F(HtmlViewTest, InsertsPutTheCaretFromWhereTheTextWentIn)
{
    struct Case {
        int id;
        TextPoint selectionFrom;  // the caret ends the selection
        TextPoint selectionTo;
        std::string text;
        TextPoint caret;
    };
    // "ab cd" on line 1 of three lines; selections made either way round.
    const Case cases[] = {
        {scribant::htmlcmd::Bold, {1, 1}, {1, 1}, "x\r\na<b></b>b cd\r\ny", {4, 1}},
        {scribant::htmlcmd::Bold, {0, 1}, {2, 1}, "x\r\n<b></b> cd\r\ny", {3, 1}},
        {scribant::htmlcmd::Bold, {2, 1}, {0, 1}, "x\r\n<b></b> cd\r\ny", {3, 1}},
        {scribant::htmlcmd::Table, {3, 1}, {3, 1}, "x\r\nab <table>\r\n<tr><td>\r\n</table>\r\ncd\r\ny", {8, 2}},
        {scribant::htmlcmd::DefinitionItem, {3, 1}, {5, 1}, "x\r\nab <dt>\r\n<dd>\r\ny", {4, 1}},
        {scribant::htmlcmd::Link, {5, 1}, {5, 1}, "x\r\nab cd<a href=\"\"></a>\r\ny", {14, 1}},
    };
    for (const Case& c : cases) {
        // Each case starts from the same text. Bold over "ab" replaces it and leaves the caret at
        // column 3, between the tags; Link at column 5 leaves it at 5 + 9 = 14, between the
        // quotes.
        SetText("x\r\nab cd\r\ny");
        m_view->SetSelection(c.selectionFrom, c.selectionTo);
        EXPECT_TRUE(m_view->ExecuteCommand(c.id));
        EXPECT_EQ(Text(), c.text) << c.id;
        EXPECT_EQ(m_view->GetCursorPos(), c.caret) << c.id;
    }
}

TEST_F(HtmlViewTest, FormatParagraphKeepsTheIndentationAndEndsAtTheTextsEnd)
{
    std::string words;
    for (int i = 0; i < 30; ++i)
        words += " word" + std::to_string(i);
    // The thirty words and their blanks make 50 + 120 + 29 = 199 characters, too many for one
    // line. Dropping the first blank keeps the indentation a lone tab.
    SetText("<p>\n\t" + words.substr(1) + "\n\tlast line");
    m_view->SetCursorPos({0, 2});
    EXPECT_TRUE(m_view->ExecuteCommand(scribant::htmlcmd::FormatParagraph));
    const auto& buffer = m_document.GetTextBuffer();
    ASSERT_GT(buffer.GetLineCount(), 3);
    for (int line = 1; line < buffer.GetLineCount(); ++line) {
        const QString text = buffer.GetLine(line);
        EXPECT_TRUE(text.startsWith('\t') && !text.startsWith("\t ")) << line;
        // The tab is one character but counts as four columns, so a line may hold 71 characters
        // after it.
        EXPECT_LE(text.size() - 1 + 4, 75) << line;
    }
    // No line break is added after the text's last line.
    EXPECT_TRUE(buffer.GetLine(buffer.GetLineCount() - 1).endsWith("line"));
    const int last = buffer.GetLineCount() - 1;
    EXPECT_EQ(m_view->GetCursorPos(), (TextPoint{buffer.GetLineLength(last), last}));
    // One undo step brings the paragraph back.
    EXPECT_TRUE(m_view->ExecuteCommand(platform::cmd::EditUndo));
    EXPECT_EQ(buffer.GetLineCount(), 3);
}
