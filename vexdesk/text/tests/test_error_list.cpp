/*
 * Follows parser messages from their byte positions to the rows of the error list and back to a
 * caret position in the editor. The text tests cover formatting, scanning and the change from byte
 * to character columns; the content tests cover filling the list, keeping its rows when nothing
 * changed and moving the selection. The dialog tests then put these together: a row's text is read
 * back as a location, and the caret goes there as long as the view exists.
 */
#include "vexdesk/text/ErrorList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTextDocument>

#include <string>
#include <vector>

#include "ConfigFolderTest.h"
#include "language/MemoryParserHost.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "platform/editkit/CrystalEditView.h"
#include "platform/editkit/CrystalTextBuffer.h"
#include "vexdesk/ui/TreeListCtrl.h"

using namespace vexdesk;

namespace {

// Owns the result of one parse and frees it with SafeDelete. System() dereferences problem, so a
// test has to check problem first.
struct SystemHolder {
    explicit SystemHolder(const std::string& text) : problem(ParseProblemText(text, nullptr)) {}
    ~SystemHolder()
    {
        if (problem)
            problem->SafeDelete();
    }
    CSystemInfo* System() const { return problem->system; }
    CProblemInfo* problem;
};

// Joins both columns of a row into one string, in list order, so one comparison covers location,
// message and sequence.
std::vector<std::string> Rows(CTreeListModel& list)
{
    std::vector<std::string> rows;
    for (CTreeListItem* row = list.FirstRow(); row; row = list.NextRow(row))
        rows.push_back(row->GetText() + " | " + row->GetSecondColumnText());
    return rows;
}

// A system with messages at chosen places, without parsing.
class MessageSystem : public CSystemInfo {
public:
    MessageSystem() : CSystemInfo("#main") {}
    // The line counts from one and the column is a byte offset from zero: (2, 5) is shown as "Ln
    // 2, Col 6".
    void Add(int line, int column, const std::string& text)
    {
        messages.Append({TextPosition(0, 0, line, column), 0, text});
    }
};

}  // namespace

TEST(ErrorListText, LocationFormatsAndScansBack)
{
    EXPECT_EQ(FormatErrorLocation(12, 1), "Ln 12, Col 1");
    struct Case {
        std::string text;
        bool read;
        int line;
        int column;
    };
    const Case cases[] = {
        {"Ln 12, Col 1", true, 12, 1},
        {"Ln 3,  Col 40", true, 3, 40},
        {"Ln 7", false, 0, 0},
        {"Ln x, Col 1", false, 0, 0},
        {"Col 1, Ln 2", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        int line = 0;
        int column = 0;
        EXPECT_EQ(ScanErrorLocation(c.text, line, column), c.read) << c.text;
        // After a failed scan the two outputs are not compared; a caller has to go by the return
        // value.
        if (c.read) {
            EXPECT_EQ(line, c.line) << c.text;
            EXPECT_EQ(column, c.column) << c.text;
        }
    }
}

TEST(ErrorListText, ByteColumnsBecomeCharacterColumns)
{
    struct Case {
        std::string line;
        int bytes;
        int characters;
    };
    // The literals with a b after \xA4 are split because b is a hex digit and would otherwise
    // become part of the escape.
    const Case cases[] = {
        {"abc", 2, 2},
        {"\xC3\xA4" "b", 2, 1},              // a two-byte letter
        {"\xC3\xA4" "b", 3, 2},
        {"\xE2\x82\xAC=1", 4, 2},            // a three-byte sign
        {"\xF0\x9F\x98\x80x", 4, 2},         // outside the basic plane: two units
        {"ab", 5, 5},                        // past the end
        {"", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByteToCharColumn(c.line, c.bytes), c.characters) << c.line << " " << c.bytes;
}

TEST(ErrorListContent, RowsSelectionAndUnchangedRefill)
{
    MessageSystem system;
    system.Add(12, 0, "Error: first");
    system.Add(2, 5, "Warning: second");
    system.Add(3, 4, "Error: after two wide letters");
    const std::vector<std::string> lines = {"", "", "\xC3\xA4\xC3\xB6x = 1;"};
    const auto lineText = [&](int line) { return line <= int(lines.size()) ? lines[line - 1] : std::string(); };

    CTreeListModel list(TLS_HEADER);
    CErrorListContent content;
    EXPECT_TRUE(content.Update(list, &system, 1, lineText));
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"Ln 12, Col 1 | Error: first", "Ln 2, Col 6 | Warning: second",
                                                     "Ln 3, Col 3 | Error: after two wide letters"}));
    ASSERT_TRUE(list.GetSelectedItem());
    EXPECT_EQ(list.GetSelectedItem()->GetSecondColumnText(), "Warning: second");

    // The same messages again: the rows stay, only the selection moves.
    CTreeListItem* first = list.FirstRow();
    EXPECT_FALSE(content.Update(list, &system, 0, lineText));
    EXPECT_EQ(list.FirstRow(), first);
    EXPECT_EQ(list.GetSelectedItem(), first);

    // A current index beyond the messages selects nothing.
    EXPECT_FALSE(content.Update(list, &system, 3, lineText));
    EXPECT_EQ(list.GetSelectedItem(), nullptr);

    system.Add(4, 0, "Error: new");
    EXPECT_TRUE(content.Update(list, &system, -1, lineText));
    EXPECT_EQ(list.GetItemCount(), 4);

    // No parse, or one without messages: an empty list.
    EXPECT_TRUE(content.Update(list, nullptr, 0, lineText));
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST(ErrorListContent, MessagesOfARealParse)
{
    CMemoryParserHost host;
    CParserHostScope scope(&host);
    // The value missing after the equals sign gives the parser something to report; without
    // messages there would be nothing to compare.
    SystemHolder holder("*:errors\n*SYSTEM;\nR1 a, b = ;\n*END;\n");
    ASSERT_TRUE(holder.problem);
    ASSERT_FALSE(holder.System()->messages.empty());
    CTreeListModel list(TLS_HEADER);
    CErrorListContent content;
    // No function for the line text is passed here, so the column is expected unconverted, just
    // one higher for display.
    content.Update(list, holder.System(), 0, {});
    ASSERT_EQ(list.GetItemCount(), int(holder.System()->messages.size()));
    const MessageRecord& message = holder.System()->messages[0];
    EXPECT_EQ(list.FirstRow()->GetText(), FormatErrorLocation(message.position.line, message.position.column + 1));
    EXPECT_EQ(list.FirstRow()->GetSecondColumnText(), message.text);
}

namespace {

// An edit view that owns its buffer, so deleting the view takes the text with it. The text is set
// before the view attaches, and its third line has two-byte letters for the column conversion.
class PlainView : public editkit::CCrystalEditView {
public:
    PlainView()
    {
        m_buffer.InitNew();
        m_buffer.GetDocument()->setPlainText(QString::fromUtf8("first\nsecond line\n\xC3\xA4\xC3\xB6x = 1;"));
        AttachToBuffer();
    }
    editkit::CCrystalTextBuffer* LocateTextBuffer() override { return &m_buffer; }

private:
    editkit::CCrystalTextBuffer m_buffer;
};

}  // namespace

using ListOfErrorsDlg = ConfigFolderTest;

TEST_F(ListOfErrorsDlg, DoubleClickGoesToTheMessageAndNothingOnceTheViewIsClosed)
{
    MessageSystem system;
    system.Add(2, 3, "Error: in line two");
    system.Add(3, 4, "Error: after two wide letters");
    system.Add(40, 90, "Error: past the text");

    CListOfErrorsDlg dialog;
    // On the heap because the test deletes the view while the dialog still exists.
    auto* view = new PlainView;
    dialog.UpdateList(&system, view, 0);
    CTreeListModel& list = dialog.List()->Model();
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.GetColumnTitle(0), "Location");
    EXPECT_EQ(list.GetColumnTitle(1), "Title");

    struct Case {
        int row;
        int line;
        int column;
    };
    const Case cases[] = {
        {0, 1, 3},   // "Ln 2, Col 4"
        {1, 2, 2},   // byte column 4 is the third character
        {2, 2, 8},   // clamped to the last line's end
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(dialog.GoToRow(list.GetItemByIndex(c.row))) << c.row;
        EXPECT_EQ(view->GetCursorPos(), (editkit::TextPoint{c.column, c.line})) << c.row;
    }

    // A row whose location was changed does not move the caret.
    list.GetItemByIndex(0)->SetText("somewhere");
    // The jump follows the text the row shows now, so text without a location gives false.
    EXPECT_FALSE(dialog.GoToRow(list.GetItemByIndex(0)));

    delete view;
    EXPECT_EQ(dialog.View(), nullptr);
    // Row 1 still has a readable location, so it is the missing view that stops the jump.
    EXPECT_FALSE(dialog.GoToRow(list.GetItemByIndex(1)));
}

TEST_F(ListOfErrorsDlg, ListKeepsATwoPixelMarginWhenResized)
{
    CListOfErrorsDlg dialog;
    // The second size is wider but lower than the first, so the list has to grow and shrink. At
    // 300 by 200 it is 296 by 196, placed at (2, 2).
    for (const QSize size : {QSize(300, 200), QSize(500, 150)}) {
        dialog.resize(size);
        dialog.show();
        // Lets pending layout work finish before the geometry is read.
        QApplication::processEvents();
        EXPECT_EQ(dialog.List()->geometry(), dialog.rect().adjusted(2, 2, -2, -2));
    }
}
