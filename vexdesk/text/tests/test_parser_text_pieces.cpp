#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "TempFolderTest.h"
#include "platform/editkit/CrystalTextBuffer.h"
#include "platform/editkit/Utf8Columns.h"
#include "vexdesk/text/ParserTextPieces.h"

namespace {

using editkit::CCrystalTextBuffer;
using editkit::TextPoint;
using vexdesk::CParserTextPieces;

// Lines of every kind the editor holds: plain, empty, two- and four-byte
// characters, and a stray CR beside a stray LF, whose bytes are a CR LF
// inside one line.
QString SampleLines(int count)
{
    QString text;
    for (int line = 0; line < count; ++line) {
        switch (line % 5) {
        case 0:
            text += QStringLiteral("R%1 n%1 n%2 = 1k; : part %1").arg(line).arg(line + 1);
            break;
        case 1:
            break;
        case 2:
            text += QStringLiteral("::: r\u00e9sistance \u20ac %1 \U0001D11E").arg(line);
            break;
        case 3:
            text += QStringLiteral("C%1 a").arg(line) + QChar(editkit::StrayCr) + QChar(editkit::StrayLf) + QStringLiteral("b");
            break;
        default:
            text += QStringLiteral("E%1 n%1 = 1;").arg(line);
        }
        if (line + 1 < count)
            text += QChar(u'\n');
    }
    return text;
}

// A buffer whose pieces were cut from its text as it is.
struct PiecedBuffer {
    explicit PiecedBuffer(int lines)
    {
        buffer.InitNew();
        buffer.InsertText({0, 0}, SampleLines(lines), 0);
        pieces.Adopt(CParserTextPieces::Cut(buffer.GetRawText(), buffer.GetText()), pieces.GetChanges());
    }
    // The kept text, or a note that none is kept.
    std::string Kept()
    {
        const CParserTextPieces::Pieces taken = pieces.Take();
        return taken.empty() ? "(none kept)" : CParserTextPieces::Join(taken);
    }
    CCrystalTextBuffer buffer;
    CParserTextPieces pieces{buffer};
};

TEST(ParserTextPieces, CutAndJoinGiveTheParserText)
{
    for (const int lines : {1, 2, 7, 20000}) {
        SCOPED_TRACE(lines);
        CCrystalTextBuffer buffer;
        buffer.InitNew();
        buffer.InsertText({0, 0}, SampleLines(lines), 0);
        const std::string text = buffer.GetText();
        const CParserTextPieces::Pieces pieces = CParserTextPieces::Cut(buffer.GetRawText(), text);
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(CParserTextPieces::Join(pieces), text);
        // A text that is not the raw text's is not cut.
        EXPECT_TRUE(CParserTextPieces::Cut(buffer.GetRawText(), text + "x").empty());
    }
    CCrystalTextBuffer empty;
    empty.InitNew();
    EXPECT_EQ(CParserTextPieces::Join(CParserTextPieces::Cut(empty.GetRawText(), empty.GetText())), "");
}

// Every kind of edit keeps the pieces equal to the buffer's text, over
// several pieces, without reading the whole text again.
TEST(ParserTextPieces, EditsKeepThePiecesInStepWithTheText)
{
    using Edit = std::function<void(CCrystalTextBuffer&)>;
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"a character", [](CCrystalTextBuffer& b) { b.InsertText({3, 500}, QStringLiteral("x"), 0); }},
        {"a line end", [](CCrystalTextBuffer& b) { b.InsertText({2, 10}, QStringLiteral("\n"), 0); }},
        {"lines", [](CCrystalTextBuffer& b) { b.InsertText({0, 4000}, QStringLiteral("a\nb\u00e9\n\nc"), 0); }},
        {"at the start", [](CCrystalTextBuffer& b) { b.InsertText({0, 0}, QStringLiteral("*: x\n"), 0); }},
        {"at the end", [](CCrystalTextBuffer& b) {
             const int last = b.GetLineCount() - 1;
             b.InsertText({b.GetLineLength(last), last}, QStringLiteral("\nRUN;"), 0);
         }},
        {"strays", [](CCrystalTextBuffer& b) {
             b.InsertText({1, 7}, QString(QChar(editkit::StrayCr)) + QChar(editkit::StrayLf), 0);
         }},
        {"a line joined", [](CCrystalTextBuffer& b) { b.DeleteText({b.GetLineLength(6), 6}, {0, 7}, 0); }},
        {"across pieces", [](CCrystalTextBuffer& b) { b.DeleteText({2, 100}, {1, 9000}, 0); }},
        {"a large paste", [](CCrystalTextBuffer& b) { b.InsertText({1, 50}, SampleLines(7000), 0); }},
        {"one undo group", [](CCrystalTextBuffer& b) {
             b.BeginUndoGroup(3);
             b.DeleteText({0, 20}, {0, 30}, 3);
             b.InsertText({0, 20}, QStringLiteral("Q1 a b = 2;\nQ2 b c = 3;"), 3);
             b.FlushUndoGroup();
         }},
        {"undone", [](CCrystalTextBuffer& b) { ASSERT_TRUE(b.Undo()); }},
        {"undone again", [](CCrystalTextBuffer& b) { ASSERT_TRUE(b.Undo()); }},
        {"redone", [](CCrystalTextBuffer& b) { ASSERT_TRUE(b.Redo()); }},
        {"all but one line", [](CCrystalTextBuffer& b) {
             const int last = b.GetLineCount() - 1;
             b.DeleteText({0, 1}, {b.GetLineLength(last), last}, 0);
         }},
        {"everything back", [](CCrystalTextBuffer& b) {
             while (b.CanUndo())
                 ASSERT_TRUE(b.Undo());
         }},
    };
    PiecedBuffer pieced(20000);
    ASSERT_TRUE(pieced.pieces.IsKept());
    ASSERT_GT(pieced.pieces.Take().size(), 4u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit(pieced.buffer);
        const int reads = pieced.buffer.GetWholeTextReads();
        const std::string kept = pieced.Kept();
        EXPECT_EQ(pieced.buffer.GetWholeTextReads(), reads);
        ASSERT_EQ(kept, pieced.buffer.GetText());
    }
}

// Many small edits at random places, as typing and deleting go.
TEST(ParserTextPieces, RandomEditsKeepThePiecesInStep)
{
    PiecedBuffer pieced(3000);
    std::mt19937 random(7);
    CCrystalTextBuffer& buffer = pieced.buffer;
    // A column of the line, never inside a character of two UTF-16 units,
    // as the caret goes.
    const auto column = [&](int line) {
        const QString text = buffer.GetLine(line);
        int at = static_cast<int>(random() % static_cast<unsigned>(text.size() + 1));
        if (at > 0 && at < text.size() && text[at].isLowSurrogate())
            --at;
        return at;
    };
    for (int edit = 0; edit < 400; ++edit) {
        const int line = static_cast<int>(random() % static_cast<unsigned>(buffer.GetLineCount()));
        const TextPoint at{column(line), line};
        if (edit % 3 == 0) {
            const int last = std::min(buffer.GetLineCount() - 1, line + static_cast<int>(random() % 3));
            const TextPoint end = last == line ? TextPoint{std::max(at.column, column(line)), line}
                                               : TextPoint{column(last), last};
            buffer.DeleteText(at, end, 0);
        } else {
            buffer.InsertText(at, edit % 7 == 0 ? QStringLiteral("a\n\u00e9") : QStringLiteral("x"), 0);
        }
        if (edit % 50 == 0) {
            ASSERT_EQ(pieced.Kept(), buffer.GetText()) << "edit " << edit;
        }
    }
    EXPECT_EQ(pieced.Kept(), buffer.GetText());
}

class ParserTextPiecesOfFiles : public TempFolderTest {};

// Pieces cut from a text that changed before they were offered are not
// kept; a file read again in place is followed like any edit.
TEST_F(ParserTextPiecesOfFiles, PiecesOfAnOlderTextAreNotKeptAndAReloadIsFollowed)
{
    CCrystalTextBuffer buffer;
    buffer.InitNew();
    buffer.InsertText({0, 0}, SampleLines(50), 0);
    CParserTextPieces pieces(buffer);
    const std::uint64_t changes = pieces.GetChanges();
    CParserTextPieces::Pieces cut = CParserTextPieces::Cut(buffer.GetRawText(), buffer.GetText());
    buffer.InsertText({0, 3}, QStringLiteral("y"), 0);
    pieces.Adopt(cut, changes);
    EXPECT_FALSE(pieces.IsKept());
    pieces.Adopt(CParserTextPieces::Cut(buffer.GetRawText(), buffer.GetText()), pieces.GetChanges());
    ASSERT_TRUE(pieces.IsKept());

    const std::string path = Path("read.prb");
    std::ofstream(path, std::ios::binary) << "*: read\r\nR1 a b = 1;\r\n\r\n*END;\r\n";
    std::string error;
    ASSERT_TRUE(buffer.ReloadFromFile(path, error)) << error;
    ASSERT_FALSE(pieces.Take().empty());
    EXPECT_EQ(CParserTextPieces::Join(pieces.Take()), buffer.GetText());
    ASSERT_TRUE(buffer.Undo());
    EXPECT_EQ(CParserTextPieces::Join(pieces.Take()), buffer.GetText());
}

// A text read in while a parse beside cut the text before counts as a
// change, so that the parse's pieces are not kept, even when the text read
// has as many lines and bytes and the buffer's edits tell nothing while it
// loads; pieces kept before do not outlive it either.
TEST_F(ParserTextPiecesOfFiles, ATextReadInKeepsOutThePiecesOfTheTextBefore)
{
    // Files of the same lines and bytes but for one character, small and
    // large enough to fill in after the first lines.
    const auto write = [this](const std::string& name, int lines, char mark) {
        std::string bytes;
        for (int line = 0; line < lines; ++line)
            bytes += "R" + std::to_string(line) + " a b = 1k; : \xC3\xA9 \xF0\x9D\x84\x9E part\r\n";
        bytes += std::string("C1 n1 = (") + mark + ";\r\n*END;";
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    };
    const int large = CCrystalTextBuffer::FilledLater / 25;
    const struct {
        const char* name;
        std::string before, after;  // no file: started anew
        bool fills;
    } cases[] = {
        {"read", write("small1.prb", 200, '1'), write("small2.prb", 200, '2'), false},
        {"read and filled in later", write("large1.prb", large, '1'), write("large2.prb", large, '2'), true},
        {"started anew", write("one.prb", 0, '1'), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCrystalTextBuffer buffer;
        CParserTextPieces pieces(buffer);
        const auto read = [&buffer](const std::string& path) {
            std::string error;
            if (path.empty())
                buffer.InitNew();
            else
                ASSERT_TRUE(buffer.LoadFromFile(path, error)) << error;
        };
        // As a parse beside does: the count first, then the whole text.
        const auto cut = [&buffer] { return CParserTextPieces::Cut(buffer.GetRawText(), buffer.GetText()); };
        read(c.before);
        buffer.FinishLoading();
        const std::uint64_t changes = pieces.GetChanges();
        const CParserTextPieces::Pieces before = cut();
        ASSERT_FALSE(before.empty());
        read(c.after);
        EXPECT_EQ(buffer.IsFilling(), c.fills);
        pieces.Adopt(before, changes);
        EXPECT_FALSE(pieces.IsKept());

        // Kept pieces go with the text they were cut from; the next cut is
        // kept and follows edits.
        read(c.before);
        buffer.FinishLoading();
        pieces.Adopt(cut(), pieces.GetChanges());
        ASSERT_TRUE(pieces.IsKept());
        read(c.after);
        const CParserTextPieces::Pieces taken = pieces.Take();
        EXPECT_TRUE(taken.empty() || CParserTextPieces::Join(taken) == buffer.GetText());
        buffer.FinishLoading();
        pieces.Adopt(cut(), pieces.GetChanges());
        buffer.InsertText({0, 0}, QStringLiteral("x\n"), 0);
        EXPECT_EQ(CParserTextPieces::Join(pieces.Take()), buffer.GetText());
    }
}

}  // namespace
