/*
 * Drives searching, replacing, Go to Line and the find dialog through a real view over a
 * three-line buffer. The fixture fills the buffer and diverts message boxes into a list, so a
 * failed search can be checked by its text. Positions are written as column, then line, both from
 * 0, and a match is recognised by the caret at its end.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QStyle>
#include <QTextCursor>

#include <string>
#include <vector>

#include "platform/StandardCommands.h"
#include "platform/editkit/CrystalEditView.h"
#include "platform/editkit/FindReplace.h"
#include "utils/MessageSink.h"

namespace {

using editkit::FindOptions;
using editkit::TextPoint;

class CBufferView : public editkit::CCrystalEditView {
public:
    // The reference is bound before the body runs, so LocateTextBuffer can already answer while
    // the view attaches.
    explicit CBufferView(editkit::CCrystalTextBuffer& buffer) : m_buffer(buffer) { AttachToBuffer(); }
    editkit::CCrystalTextBuffer* LocateTextBuffer() override { return &m_buffer; }

private:
    editkit::CCrystalTextBuffer& m_buffer;
};

class FindReplace : public testing::Test {
protected:
    FindReplace()
    {
        // The sink holds a pointer to this fixture, so the destructor must put the previous one
        // back before the list goes away.
        m_previous = utils::SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
            boxes.push_back(text);
            return 0;
        });
        buffer.InitNew();
        buffer.InsertText({0, 0}, QStringLiteral("R1 a b = 1k;\nr2 b c = R1;\nC1 c 0 = 1u; : R1x"), 0);
    }
    ~FindReplace() override { utils::SetMessageSink(m_previous); }

    std::string Selected() const { return view.GetEditor()->textCursor().selectedText().toStdString(); }
    TextPoint Caret() const { return view.GetCursorPos(); }

    // Declared before the view, which refers to it, so the buffer is built first and destroyed
    // last.
    editkit::CCrystalTextBuffer buffer;
    CBufferView view{buffer};
    std::vector<std::string> boxes;

private:
    utils::MessageSink m_previous;
};

TEST_F(FindReplace, FindNextWrapsAndHonoursCaseAndWholeWords)
{
    view.SetCursorPos({0, 0});
    struct Row {
        FindOptions options;
        std::vector<TextPoint> ends;  // the caret after each Find Next
    };
    const Row rows[] = {
        {{QStringLiteral("r1"), false, false, true}, {{2, 0}, {11, 1}, {17, 2}, {2, 0}}},
        {{QStringLiteral("R1"), false, true, true}, {{2, 0}, {11, 1}, {2, 0}}},
        {{QStringLiteral("r2"), true, false, true}, {{2, 1}, {2, 1}}},
        {{QStringLiteral("R1"), true, true, false}, {{11, 1}, {2, 0}, {11, 1}}},
    };
    for (const Row& row : rows) {
        view.SetCursorPos({0, 0});
        for (const TextPoint& end : row.ends) {
            ASSERT_TRUE(view.FindNext(row.options)) << row.options.what.toStdString();
            EXPECT_EQ(Caret(), end) << row.options.what.toStdString() << " case " << row.options.matchCase;
        }
    }
    // Wrapping round the end of the text raises no message.
    EXPECT_TRUE(boxes.empty());
    // F3 repeats the last search.
    view.SetCursorPos({0, 0});
    // The last row's options still apply, so this searches up and wraps.
    ASSERT_TRUE(view.ExecuteCommand(platform::cmd::EditRepeat));
    EXPECT_EQ(Selected(), "R1");
    EXPECT_FALSE(view.FindNext({QStringLiteral("nowhere")}));
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot find the string 'nowhere'."});
}

TEST_F(FindReplace, ReplaceOneAtATimeOrAllAsOneUndoStep)
{
    const FindOptions r1{QStringLiteral("R1"), true, true, true};
    view.SetCursorPos({0, 0});
    // The first Replace only finds; the next replaces the match and finds on.
    EXPECT_TRUE(view.ReplaceCurrent(r1, QStringLiteral("Rin")));
    EXPECT_EQ(buffer.GetLine(0).toStdString(), "R1 a b = 1k;");
    EXPECT_TRUE(view.ReplaceCurrent(r1, QStringLiteral("Rin")));
    EXPECT_EQ(buffer.GetLine(0).toStdString(), "Rin a b = 1k;");
    EXPECT_EQ(Caret(), (TextPoint{11, 1}));

    EXPECT_EQ(view.ReplaceAll({QStringLiteral("c"), false, false, true}, QStringLiteral("cc")), 3);
    EXPECT_EQ(buffer.GetLine(2).toStdString(), "cc1 cc 0 = 1u; : R1x");
    ASSERT_TRUE(buffer.Undo());
    EXPECT_EQ(buffer.GetLine(2).toStdString(), "C1 c 0 = 1u; : R1x");
    EXPECT_EQ(buffer.GetLine(1).toStdString(), "r2 b c = R1;");

    buffer.SetReadOnly(true);
    EXPECT_EQ(view.ReplaceAll(r1, QStringLiteral("x")), 0);
}

TEST_F(FindReplace, GoToLineStaysInTheText)
{
    // Line numbers given to GoToLine start at 1: 2 leads to index 1, while 0 and 99 are held to
    // the first and the last line.
    for (const auto& [line, expected] : std::vector<std::pair<int, int>>{{2, 1}, {0, 0}, {99, 2}}) {
        view.GoToLine(line);
        EXPECT_EQ(Caret(), (TextPoint{0, expected})) << line;
    }
}

TEST_F(FindReplace, TheDialogStartsWithTheSelection)
{
    view.SetSelection({3, 1}, {4, 1});
    view.ShowFindDialog(true);
    ASSERT_NE(view.GetFindDialog(), nullptr);
    EXPECT_TRUE(view.GetFindDialog()->IsReplace());
    EXPECT_EQ(view.GetFindDialog()->Options().what.toStdString(), "b");
    // The dialog is fetched from the view again after this call, since asking for the other kind
    // may answer with another object.
    view.ShowFindDialog(false);
    EXPECT_FALSE(view.GetFindDialog()->IsReplace());
    view.GetFindDialog()->close();
}

// The window system adds the program's name to the box's title; the box is
// wide enough for all of it in a bold face beside the title bar's icon and
// buttons, so that the title is not cut to "Go to ...x Shell".
TEST_F(FindReplace, GoToLineShowsItsWholeTitle)
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Morvex Shell"));
    ASSERT_TRUE(view.ExecuteCommand(editkit::GoToLineCommand));
    // The command has returned with the box still open, so the box can be found among the view's
    // children and measured.
    auto* ask = view.findChild<QInputDialog*>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle().toStdString(), "Go to Line");
    QFont bold = ask->font();
    bold.setBold(true);
    const int buttons = 4 * ask->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, ask);
    EXPECT_GE(ask->width(), QFontMetrics(bold).horizontalAdvance(QString::fromUtf8("Go to Line \u2014 Morvex Shell")) + buttons);
    ask->close();
    // The display name belongs to the whole application, so it is emptied again for the tests that
    // follow.
    QGuiApplication::setApplicationDisplayName(QString());
}

}  // namespace
