/*
 * Tests the text buffer, with files in a temporary folder where one is read or saved. The tests
 * load or build a text, change it, and compare the text, the saved bytes or the offset index with
 * what is expected. GetText joins lines by CR LF whatever style the file uses; the file's style
 * matters again on saving. Positions are written {column, line} with columns in UTF-16 units,
 * while offsets count UTF-8 bytes. The last test rebuilds the lines from the buffer's signals
 * alone.
 */
#include "platform/editkit/CrystalTextBuffer.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <fstream>
#include <functional>
#include <sstream>

#include "FileBytes.h"
#include "TempFolderTest.h"

namespace {

using editkit::CCrystalTextBuffer;
using editkit::TextPoint;

class TextBuffer : public TempFolderTest {};

// Offsets of every position, computed from GetText, against the buffer's index.
void ExpectOffsetsMatchText(const CCrystalTextBuffer& buffer)
{
    // The lines are encoded one at a time, so the expected offsets owe nothing to the index being
    // tested, and both directions must agree at each caret position. A failed ASSERT leaves only
    // this helper, not the test that called it.
    const std::string text = buffer.GetText();
    std::int64_t offset = 0;
    for (int line = 0; line < buffer.GetLineCount(); ++line) {
        const QString whole = buffer.GetLine(line);
        for (int column = 0; column <= whole.size(); ++column) {
            if (column > 0 && whole[column - 1].isHighSurrogate())
                continue;  // inside a character: no caret position
            const std::int64_t expected = offset + whole.left(column).toUtf8().size();
            ASSERT_EQ(buffer.PositionToOffset({column, line}), expected) << line << ":" << column;
            ASSERT_EQ(buffer.OffsetToPosition(expected), (TextPoint{column, line})) << expected;
        }
        // Two bytes for CR LF are added after the last line too, which has no separator; the check
        // below takes them off again.
        offset += whole.toUtf8().size() + 2;
    }
    EXPECT_EQ(offset - 2, static_cast<std::int64_t>(text.size()));
}

TEST_F(TextBuffer, OffsetsCountUtf8BytesOnNonAsciiLines)
{
    CCrystalTextBuffer buffer;
    std::ofstream(Path("u.prb"), std::ios::binary) << "R\xC3\xA4 1 2 = 5;\r\n\xE2\x82\xAC = \xF0\x9D\x84\x9E;\r\n\r\nend";
    std::string error;
    ASSERT_TRUE(buffer.LoadFromFile(Path("u.prb"), error));
    ExpectOffsetsMatchText(buffer);
    // The second position of a line end is column 0 of the next line.
    EXPECT_EQ(buffer.OffsetToPosition(13), (TextPoint{0, 1}));
    EXPECT_EQ(buffer.OffsetToPosition(12), (TextPoint{11, 0}));
}

TEST_F(TextBuffer, IndexFollowsEditsAndUndo)
{
    CCrystalTextBuffer buffer;
    buffer.InitNew();
    ASSERT_TRUE(buffer.InsertText({0, 0}, QStringLiteral("abc\r\nd\u00e9f\r\nghi"), 1));
    ExpectOffsetsMatchText(buffer);
    ASSERT_TRUE(buffer.InsertText({1, 1}, QStringLiteral("X\nY\nZ"), 2));
    ExpectOffsetsMatchText(buffer);
    ASSERT_TRUE(buffer.DeleteText({2, 0}, {1, 3}, 3));
    ExpectOffsetsMatchText(buffer);
    // The last argument of each edit is its action code. The buffer reports the code of the step
    // that Undo would take back next, so it goes from 3 to 2.
    EXPECT_EQ(buffer.GetUndoActionCode(), 3);
    ASSERT_TRUE(buffer.Undo());
    EXPECT_EQ(buffer.GetUndoActionCode(), 2);
    ExpectOffsetsMatchText(buffer);
    // Typing through a cursor, as a view does.
    QTextCursor cursor(buffer.GetDocument());
    // This edit goes straight to the QTextDocument, past InsertText, so the index has to follow
    // the document and not just the buffer's own methods.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\u00fc\n"));
    ExpectOffsetsMatchText(buffer);
}

// The deletion and the insertion between BeginUndoGroup and FlushUndoGroup form one step: a single
// Undo must restore the old text and not stop at the empty text between them.
TEST_F(TextBuffer, UndoGroupIsOneStepWithItsCode)
{
    CCrystalTextBuffer buffer;
    buffer.InitNew();
    buffer.InsertText({0, 0}, QStringLiteral("old text"), 0);
    buffer.BeginUndoGroup(7);
    buffer.DeleteText({0, 0}, {8, 0}, 7);
    buffer.InsertText({0, 0}, QStringLiteral("new\r\ntext"), 7);
    buffer.FlushUndoGroup();
    EXPECT_EQ(buffer.GetText(), "new\r\ntext");
    EXPECT_EQ(buffer.GetUndoActionCode(), 7);
    buffer.Undo();
    EXPECT_EQ(buffer.GetText(), "old text");
}

TEST_F(TextBuffer, SaveWritesOnlyTheEditedLineInTheFilesStyle)
{
    const std::string original = "line one\r\nline two\r\nline three\r\n";
    std::ofstream(Path("c.prb"), std::ios::binary) << original;
    CCrystalTextBuffer buffer;
    std::string error;
    ASSERT_TRUE(buffer.LoadFromFile(Path("c.prb"), error));
    EXPECT_FALSE(buffer.IsModified());
    buffer.InsertText({4, 1}, QStringLiteral("\u00e4"), 0);
    EXPECT_TRUE(buffer.IsModified());
    // The second argument decides whether a save clears the modified flag. A copy written with
    // false leaves the text modified, as its own file still lacks the edit.
    buffer.SaveToFile(Path("copy.prb"), false);
    EXPECT_TRUE(buffer.IsModified());
    buffer.SaveToFile(Path("c.prb"), true);
    EXPECT_FALSE(buffer.IsModified());
    EXPECT_EQ(ReadBytes(Path("c.prb")), "line one\r\nline\xC3\xA4 two\r\nline three\r\n");
}

TEST_F(TextBuffer, InvalidUtf8IsReadOnlyAndRefusesEdits)
{
    std::ofstream(Path("l.mod"), std::ios::binary) << "ok\ncaf\xE9\n";
    CCrystalTextBuffer buffer;
    std::string error;
    ASSERT_TRUE(buffer.LoadFromFile(Path("l.mod"), error));
    EXPECT_TRUE(buffer.GetReadOnly());
    EXPECT_EQ(buffer.GetFirstInvalidLine(), 1);
    EXPECT_FALSE(buffer.InsertText({0, 0}, QStringLiteral("x"), 0));
}

// Reading the file again is one undo step: Undo brings back the edited text,
// modified again, and Redo the file's; the index follows, the file's own
// style and read-only state come with it.
TEST_F(TextBuffer, ReloadIsOneUndoStep)
{
    WriteBytes(Path("r.prb"), "first\r\nsecond\r\n");
    CCrystalTextBuffer buffer;
    std::string error;
    ASSERT_TRUE(buffer.LoadFromFile(Path("r.prb"), error));
    buffer.InsertText({0, 1}, QStringLiteral("typed "), 0);
    ASSERT_TRUE(buffer.IsModified());
    WriteBytes(Path("r.prb"), "outside\nw\u00e4s h\u00e9re\n");
    ASSERT_TRUE(buffer.ReloadFromFile(Path("r.prb"), error));
    // The reloaded file has LF line ends, yet GetText still joins by CR LF; the new style shows
    // only in GetLineEndStyle.
    EXPECT_EQ(buffer.GetText(), "outside\r\nw\u00e4s h\u00e9re\r\n");
    EXPECT_EQ(buffer.GetLineEndStyle(), editkit::LineEndStyle::Lf);
    EXPECT_FALSE(buffer.IsModified());
    ExpectOffsetsMatchText(buffer);
    ASSERT_TRUE(buffer.Undo());
    EXPECT_EQ(buffer.GetText(), "first\r\ntyped second\r\n");
    EXPECT_TRUE(buffer.IsModified());
    ExpectOffsetsMatchText(buffer);
    ASSERT_TRUE(buffer.Redo());
    EXPECT_EQ(buffer.GetText(), "outside\r\nw\u00e4s h\u00e9re\r\n");
    EXPECT_FALSE(buffer.IsModified());

    // A file that cannot be read leaves the text as it is.
    EXPECT_FALSE(buffer.ReloadFromFile(Path("gone.prb"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(buffer.GetText(), "outside\r\nw\u00e4s h\u00e9re\r\n");

    // Bytes that are not UTF-8 come back read-only, and Undo still works.
    WriteBytes(Path("r.prb"), "ok\ncaf\xE9\n");
    ASSERT_TRUE(buffer.ReloadFromFile(Path("r.prb"), error));
    EXPECT_TRUE(buffer.GetReadOnly());
    EXPECT_EQ(buffer.GetFirstInvalidLine(), 1);
    ExpectOffsetsMatchText(buffer);
    // Undo has to work on a read-only text, or a reload that met bad bytes would cut off the way
    // back to the earlier text.
    ASSERT_TRUE(buffer.Undo());
    EXPECT_EQ(buffer.GetText(), "outside\r\nw\u00e4s h\u00e9re\r\n");
}

// An empty text has one line, not none, so position {0, 0} exists. A new buffer takes LF, whereas
// LoadTextFile is expected to give CR LF for an empty file.
TEST_F(TextBuffer, EmptyBufferIsOneEmptyLine)
{
    CCrystalTextBuffer buffer;
    buffer.InitNew();
    EXPECT_EQ(buffer.GetLineCount(), 1);
    EXPECT_EQ(buffer.GetText(), "");
    EXPECT_EQ(buffer.GetLineEndStyle(), editkit::LineEndStyle::Lf);
}

}  // namespace

namespace {

TEST_F(TextBuffer, StrayLineEndCharactersOfAnotherStyleSurvive)
{
    struct Row {
        const char* bytes;
    } rows[] = {{"a\nb\r\nc\n"}, {"a\r\nb\rx\r\nc\r\n"}};
    for (const Row& row : rows) {
        WriteBytes(Path("m.prb"), row.bytes);
        CCrystalTextBuffer buffer;
        std::string error;
        ASSERT_TRUE(buffer.LoadFromFile(Path("m.prb"), error));
        // The parser's text keeps the stray byte, and offsets count it once.
        const std::string text = buffer.GetText();
        EXPECT_EQ(buffer.PositionToOffset({0, 2}), static_cast<std::int64_t>(text.find('c')));
        EXPECT_EQ(buffer.OffsetToPosition(static_cast<std::int64_t>(text.find('c'))), (TextPoint{0, 2}));
        // Saving puts the file's own line end after each line, so the CR kept in the line brings
        // back the exact bytes.
        buffer.SaveToFile(Path("m.prb"), true);
        EXPECT_EQ(ReadBytes(Path("m.prb")), row.bytes);
    }
}

}  // namespace

namespace {

// The whole text in one piece is the lines joined by CR LF, with stray line
// ends and characters that share lead bytes with the separators as written.
TEST_F(TextBuffer, WholeTextJoinsTheLinesByCrLf)
{
    // A line end at the end of the file opens an empty last line: two LF alone are three empty
    // lines, joined by two separators.
    struct Row {
        const char* file;
        const char* text;
    } rows[] = {
        {"one\ntwo\n", "one\r\ntwo\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"no end", "no end"},
        {"a\r\nb\rx\r\n", "a\r\nb\rx\r\n"},
        {"a\nb\r\n", "a\r\nb\r\r\n"},
        {"\xE2\x82\xAC \xE2\x80\xA8 \xEE\x80\x80 \xEE\x80\x8E\n\xC3\xA4", "\xE2\x82\xAC \xE2\x80\xA8 \xEE\x80\x80 \xEE\x80\x8E\r\n\xC3\xA4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        WriteBytes(Path("w.prb"), row.file);
        CCrystalTextBuffer buffer;
        std::string error;
        ASSERT_TRUE(buffer.LoadFromFile(Path("w.prb"), error));
        EXPECT_EQ(buffer.GetText(), row.text);
    }
}

}  // namespace

namespace {

// Every change tells the lines it replaced, or that the whole text was
// replaced when it was read in: a copy of the lines kept by what is told
// stays the text, through undo groups, stray line ends, four-byte
// characters, a reload and a large text that fills in later.
TEST_F(TextBuffer, EveryChangeTellsItsLinesOrTheWholeText)
{
    WriteBytes(Path("small.prb"), "R1 a b = 1k;\r\nC1 a\rb = \xF0\x9D\x84\x9E;\r\n\r\nend");
    WriteBytes(Path("again.prb"), "again\nw\xC3\xA4s\n");
    std::string large;
    // Each line carries the size reached so far, so no two are alike and a misplaced one shows.
    // The size must pass FilledLater, or FinishLoading would have nothing left to fill in.
    while (large.size() <= CCrystalTextBuffer::FilledLater + 4096)
        large += "R" + std::to_string(large.size()) + " a b = 1k; : a long ladder\n";
    WriteBytes(Path("large.prb"), large);

    CCrystalTextBuffer buffer;
    QTextDocument* document = buffer.GetDocument();
    // Lines are read from the document while a signal is handled, so the signal must come after
    // the document holds the new lines. The pointer is taken once, so the buffer must keep the
    // same document through loads, InitNew and FreeAll.
    const auto lines = [document](int first, int count) {
        QStringList text;
        for (int line = first; line < first + count; ++line)
            text << document->findBlockByNumber(line).text();
        return text;
    };
    QStringList copy;
    int wholeTexts = 0;
    QObject::connect(&buffer, &CCrystalTextBuffer::LinesReplaced, [&](int first, int oldCount, int newCount) {
        ASSERT_LE(first + oldCount, copy.size());
        copy.remove(first, oldCount);
        for (const QString& line : lines(first, newCount))
            copy.insert(first++, line);
    });
    QObject::connect(&buffer, &CCrystalTextBuffer::TextReplaced, [&] {
        ++wholeTexts;
        copy = lines(0, document->blockCount());
    });
    std::string error;
    const auto read = [&](const char* name) { ASSERT_TRUE(buffer.LoadFromFile(Path(name), error)) << error; };
    // The rows run in order on one buffer, each starting from the text the row before left;
    // "undone" and "redone" act on the undo group above them. The number is how many TextReplaced
    // signals the change may send. With 0, LinesReplaced alone must tell the change, which
    // includes the reload, since that is an undoable edit.
    const struct {
        const char* name;
        std::function<void()> change;
        int wholeTexts;
    } cases[] = {
        {"read", [&] { read("small.prb"); }, 1},
        {"typed", [&] { buffer.InsertText({3, 1}, QStringLiteral("x"), 0); }, 0},
        {"lines", [&] { buffer.InsertText({2, 0}, QStringLiteral("y\n\u00e9\n"), 0); }, 0},
        {"joined", [&] { buffer.DeleteText({4, 1}, {0, 3}, 0); }, 0},
        {"one undo group", [&] {
             buffer.BeginUndoGroup(3);
             buffer.DeleteText({0, 0}, {2, 0}, 3);
             buffer.InsertText({0, 1}, QStringLiteral("z\nw\n"), 3);
             buffer.FlushUndoGroup();
         }, 0},
        {"undone", [&] { ASSERT_TRUE(buffer.Undo()); }, 0},
        {"redone", [&] { ASSERT_TRUE(buffer.Redo()); }, 0},
        {"through a cursor", [&] {
             QTextCursor cursor(document);
             cursor.movePosition(QTextCursor::End);
             cursor.insertText(QStringLiteral("\n\U0001D11E"));
         }, 0},
        {"read again", [&] { ASSERT_TRUE(buffer.ReloadFromFile(Path("again.prb"), error)) << error; }, 0},
        {"started anew", [&] { buffer.InitNew(); }, 1},
        {"read large", [&] { read("large.prb"); }, 1},
        {"filled in", [&] { buffer.FinishLoading(); }, 1},
        {"freed", [&] { buffer.FreeAll(); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = wholeTexts;
        c.change();
        EXPECT_EQ(wholeTexts - before, c.wholeTexts);
        // Comparing after each row makes the trace name the first change whose signals did not
        // match the document.
        ASSERT_EQ(copy, lines(0, document->blockCount()));
    }
}

}  // namespace
