#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "FileBytes.h"
#include "TempFolderTest.h"
#include "platform/tests/TestSupport.h"
#include "language/Parser.h"
#include "language/ParseResults.h"
#include "language/ParserHost.h"
#include "platform/CmdUI.h"
#include "platform/Seams.h"
#include "utils/MessageSink.h"
#include "vexdesk/text/base/AutosaveRecord.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/ChangedSpan.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/InputView.h"
#include "vexdesk/text/TextServices.h"

namespace {

using editkit::TextPoint;
using vexdesk::CCrystalEditDoc;
using vexdesk::ChangedSpan;
using vexdesk::FindChangedSpan;
using vexdesk::CInputView;
using vexdesk::CProblemDoc;

// Message boxes answered from a queue and recorded.
class MessageBoxes {
public:
    MessageBoxes()
    {
        m_previous = utils::SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
            shown.push_back(text);
            return answer;
        });
    }
    ~MessageBoxes() { utils::SetMessageSink(m_previous); }

    std::vector<std::string> shown;
    int answer = utils::MessageResult::Yes;

private:
    utils::MessageSink m_previous;
};

class TextDocuments : public TempFolderTest {
protected:
    void Write(const std::string& name, const std::string& bytes) { std::ofstream(Path(name), std::ios::binary) << bytes; }
    // Moves the file's time a microsecond past the document's file time.
    static void TouchAfter(const std::string& path, std::int64_t time)
    {
        time += 1000;
        struct timespec times[2] = {{0, UTIME_OMIT}, {time / 1000000000, time % 1000000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    MessageBoxes boxes;
};

TEST_F(TextDocuments, WholeTextAndSavingToOwnPathOrCopy)
{
    CCrystalEditDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    EXPECT_EQ(document.GetText(), " ");
    Write("a.prb", "one\r\ntwo\r\n");
    ASSERT_TRUE(document.OnOpenDocument(Path("a.prb")));
    document.SetPathName(Path("a.prb"));
    EXPECT_EQ(document.GetText(), "one\r\ntwo\r\n");
    EXPECT_FALSE(document.IsModified());
    document.GetTextBuffer().InsertText({3, 0}, QStringLiteral("!"), 0);
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(document.OnSaveDocument(Path("autosave.prb")));
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(document.Save());
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(ReadBytes(Path("a.prb")), "one!\r\ntwo\r\n");
}

// Save As names the file only after writing it: the edits that follow must
// still count, or Save, the run's save and the close question skip them.
TEST_F(TextDocuments, EditsAfterTheFirstSaveAsKeepTheDocumentModified)
{
    CProblemDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    document.GetTextBuffer().InsertText({0, 0}, QStringLiteral("*SYSTEM;"), 0);
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(document.DoSave(Path("new.prb")));
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(document.GetTextBuffer().IsModified());
    document.GetTextBuffer().InsertText({8, 0}, QStringLiteral("\nR1 a = 1;"), 0);
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(document.DoFileSave());
    EXPECT_FALSE(document.IsModified());
    // A new file takes this system's line ends.
    EXPECT_EQ(ReadBytes(Path("new.prb")), "*SYSTEM;\nR1 a = 1;");
    document.GetTextBuffer().InsertText({0, 0}, QStringLiteral(":"), 0);
    EXPECT_TRUE(document.IsModified());
    // The autosave copy leaves it modified.
    ASSERT_TRUE(document.OnSaveDocument(Path("new.backup.prb")));
    EXPECT_TRUE(document.IsModified());
}

TEST_F(TextDocuments, FailedSaveShowsTheSystemText)
{
    CCrystalEditDoc document;
    document.OnNewDocument();
    EXPECT_FALSE(document.OnSaveDocument(Path("missing/x.prb")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].rfind("Failed to save document:\n", 0), 0u);
}

TEST_F(TextDocuments, OutsideChangeWithinTheSaveSecondIsNoticedAndNoSuppressesIt)
{
    Write("b.mod", "first");
    CCrystalEditDoc document;
    ASSERT_TRUE(document.OnOpenDocument(Path("b.mod")));
    document.SetPathName(Path("b.mod"));
    document.CheckFileChanged(true);
    EXPECT_TRUE(boxes.shown.empty());

    Write("b.mod", "second");
    TouchAfter(Path("b.mod"), document.GetFileTime());
    boxes.answer = utils::MessageResult::No;
    document.CheckFileChanged(true);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], "File 'b.mod' has been modified outside Morvex Shell. Do you want to reload it?");
    EXPECT_EQ(document.GetText(), "first");
    document.CheckFileChanged(true);
    EXPECT_EQ(boxes.shown.size(), 1u);

    Write("b.mod", "third");
    TouchAfter(Path("b.mod"), document.GetFileTime());
    document.CheckFileChanged(false);
    EXPECT_EQ(document.GetText(), "third");
}

// Declined on activation, the other program's file is not replaced by a
// save unasked; a backup copy and Save As to another name replace nothing.
TEST_F(TextDocuments, AFileChangedOutsideIsNotReplacedBySavingUnasked)
{
    const std::string replace = "File 'c.prb' has been modified outside Morvex Shell since it was read here.\n\nYes "
                                "replaces it with this window's version, and the other changes are lost. No leaves "
                                "the file as it is and saves nothing.";
    Write("c.prb", "first");
    CProblemDoc document;
    ASSERT_TRUE(document.OnOpenDocument(Path("c.prb")));
    document.SetPathName(Path("c.prb"));
    Write("c.prb", "theirs");
    TouchAfter(Path("c.prb"), document.GetFileTime());
    boxes.answer = utils::MessageResult::No;
    document.CheckFileChanged(true);
    ASSERT_EQ(boxes.shown.size(), 1u);
    document.GetTextBuffer().InsertText({5, 0}, QStringLiteral("!"), 0);

    ASSERT_TRUE(document.OnSaveDocument(Path("c.backup.prb")));
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(document.DoFileSave());
    EXPECT_FALSE(document.Save());
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[1], replace);
    EXPECT_EQ(boxes.shown[2], replace);
    EXPECT_EQ(ReadBytes(Path("c.prb")), "theirs");
    EXPECT_TRUE(document.IsModified());

    boxes.answer = utils::MessageResult::Yes;
    ASSERT_TRUE(document.DoFileSave());
    EXPECT_EQ(ReadBytes(Path("c.prb")), "first!");
    // Written, the file is the window's again.
    document.GetTextBuffer().InsertText({6, 0}, QStringLiteral("?"), 0);
    ASSERT_TRUE(document.DoFileSave());
    EXPECT_EQ(boxes.shown.size(), 4u);

    // Changed again within the same tick of the clock and never asked about
    // on activation: still asked before the save; read again, not.
    struct stat before {};
    ASSERT_EQ(::stat(Path("c.prb").c_str(), &before), 0);
    Write("c.prb", "theirs again");
    struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("c.prb").c_str(), times, 0), 0);
    boxes.answer = utils::MessageResult::No;
    EXPECT_FALSE(document.DoFileSave());
    ASSERT_EQ(boxes.shown.size(), 5u);
    EXPECT_EQ(boxes.shown[4], replace);
    EXPECT_EQ(ReadBytes(Path("c.prb")), "theirs again");
    ASSERT_TRUE(document.Reload());
    EXPECT_EQ(document.GetText(), "theirs again");
    document.GetTextBuffer().InsertText({0, 0}, QStringLiteral(">"), 0);
    ASSERT_TRUE(document.DoFileSave());
    EXPECT_EQ(boxes.shown.size(), 5u);
    EXPECT_EQ(ReadBytes(Path("c.prb")), ">theirs again");

    // Save As to another name replaces nothing of the other program's.
    Write("c.prb", "theirs once more");
    ASSERT_TRUE(document.DoSave(Path("d.prb")));
    EXPECT_EQ(boxes.shown.size(), 5u);
    EXPECT_EQ(ReadBytes(Path("c.prb")), "theirs once more");
}

TEST_F(TextDocuments, InvalidUtf8OpensReadOnlyWithAMessage)
{
    Write("l.mod", "ok\r\ncaf\xE9\r\n");
    CCrystalEditDoc document;
    ASSERT_TRUE(document.OnOpenDocument(Path("l.mod")));
    EXPECT_TRUE(document.GetTextBuffer().GetReadOnly());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find("line 2"), std::string::npos);
}

TEST_F(TextDocuments, OpeningKeepsTheFilesChangeTimeAndSavingRemovesOnlyItsOwnBackup)
{
    Write("c.prb", "*: c\n");
    Write("c.backup.prb", "old");
    CProblemDoc document;
    ASSERT_TRUE(document.OnOpenDocument(Path("c.prb")));
    document.SetPathName(Path("c.prb"));
    document.SetModifiedFlag(false);
    EXPECT_EQ(document.GetChangeTime(), editkit::GetFileStamp(Path("c.prb")));
    document.GetTextBuffer().InsertText({0, 1}, QStringLiteral("x"), 0);
    EXPECT_GT(document.GetChangeTime(), editkit::GetFileStamp(Path("c.prb")));
    // A file of the copy's name that the document never wrote is the user's.
    ASSERT_TRUE(document.Save());
    EXPECT_EQ(ReadBytes(Path("c.backup.prb")), "old");
    // The copy it wrote goes with the save.
    std::filesystem::remove(Path("c.backup.prb"));
    document.GetTextBuffer().InsertText({0, 1}, QStringLiteral("y"), 0);
    ASSERT_TRUE(document.DoSave(Path("c.backup.prb"), false));
    document.AutosavedCopy().Written(Path("c.backup.prb"), Path("c.prb"));
    ASSERT_TRUE(document.Save());
    EXPECT_FALSE(std::ifstream(Path("c.backup.prb")).good());
}

// Taken, a copy left by a session that did not end is an unsaved edit: the
// file stays as it was until the user saves, and Undo returns to its text.
// Declined, the copy goes; one that is not UTF-8 is not taken and stays.
TEST_F(TextDocuments, ATakenCopyIsAnEditUndoTakesBackAndOnlySavingWritesIt)
{
    const struct {
        const char* name;
        const char* copy;
        int answer;
        const char* text;
        bool modified;
        bool copyLeft;
    } rows[] = {
        {"taken", "one\r\nthree\r\n", utils::MessageResult::Yes, "one\r\nthree\r\n", true, true},
        {"declined", "one\r\nthree\r\n", utils::MessageResult::No, "one\r\ntwo\r\n", false, false},
        {"closed unanswered", "one\r\nthree\r\n", utils::MessageResult::Cancel, "one\r\ntwo\r\n", false, true},
        {"not UTF-8", "one\r\nthr\xE9\r\n", utils::MessageResult::Yes, "one\r\ntwo\r\n", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Write("t.prb", "one\r\ntwo\r\n");
        Write("t.backup.prb", row.copy);
        ASSERT_TRUE(vexdesk::autosaverecord::Add(Path("t.backup.prb"), Path("t.prb")));
        boxes.shown.clear();
        boxes.answer = row.answer;
        CProblemDoc document;
        ASSERT_TRUE(document.OnOpenDocument(Path("t.prb")));
        document.SetPathName(Path("t.prb"));
        document.SetModifiedFlag(false);
        document.OfferAutosavedCopy();
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown[0].rfind("There is a version of the file\n" + Path("t.prb"), 0), 0u) << boxes.shown[0];
        EXPECT_EQ(document.GetText(), row.text);
        EXPECT_EQ(document.IsModified(), row.modified);
        EXPECT_EQ(ReadBytes(Path("t.prb")), "one\r\ntwo\r\n");
        EXPECT_EQ(std::filesystem::exists(Path("t.backup.prb")), row.copyLeft);
        if (!row.modified) {
            // What the document did not take it does not answer for.
            EXPECT_TRUE(document.SaveModified());
            EXPECT_EQ(std::filesystem::exists(Path("t.backup.prb")), row.copyLeft);
            std::filesystem::remove(Path("t.backup.prb"));
            continue;
        }
        ASSERT_TRUE(document.GetTextBuffer().Undo());
        EXPECT_EQ(document.GetText(), "one\r\ntwo\r\n");
        EXPECT_FALSE(document.IsModified());
        // Redo may still want it: the copy stays until a save or a close.
        EXPECT_TRUE(std::filesystem::exists(Path("t.backup.prb")));
        ASSERT_TRUE(document.GetTextBuffer().Redo());
        EXPECT_TRUE(document.IsModified());
        ASSERT_TRUE(document.DoFileSave());
        EXPECT_EQ(ReadBytes(Path("t.prb")), "one\r\nthree\r\n");
        EXPECT_FALSE(std::filesystem::exists(Path("t.backup.prb")));
    }
}

// A text already modified is changed again by every edit: a diagram that
// compares its time with the text's must see the later edits too.
TEST_F(TextDocuments, EveryEditRenewsTheChangeTimeOfAModifiedText)
{
    Write("e.prb", "*: e\n");
    CProblemDoc document;
    ASSERT_TRUE(document.OnOpenDocument(Path("e.prb")));
    document.SetPathName(Path("e.prb"));
    document.GetTextBuffer().InsertText({0, 1}, QStringLiteral("x"), 0);
    ASSERT_TRUE(document.IsModified());
    document.SetChangeTime(0);
    document.GetTextBuffer().InsertText({0, 2}, QStringLiteral("y"), 0);
    EXPECT_GT(document.GetChangeTime(), 0);
}

TEST_F(TextDocuments, ReplaceTextIsOneUndoStepAndKeepsAnEmptyBufferWhole)
{
    CProblemDoc document;
    document.OnNewDocument();
    document.ReplaceText("a\r\nb", nullptr, 9);
    EXPECT_EQ(document.GetText(), "a\r\nb");
    document.ReplaceText("c", nullptr, 9);
    EXPECT_EQ(document.GetText(), "c");
    EXPECT_EQ(document.GetTextBuffer().GetUndoActionCode(), 9);
    document.GetTextBuffer().Undo();
    EXPECT_EQ(document.GetText(), "a\r\nb");
    EXPECT_TRUE(document.IsStale());
}

TEST_F(TextDocuments, ReplaceTextEditsOnlyTheChangedSpanAndUndoesInOneStep)
{
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"one word in the middle", "*TR;\r\nTR 0 1m;\r\nRUN;\r\n", "*TR;\r\nTR 0 20m;\r\nRUN;\r\n"},
        {"lines inserted", "a\r\nb\r\n", "a\r\nx;\r\ny;\r\nb\r\n"},
        {"lines removed", "a\r\nx;\r\ny;\r\nb\r\n", "a\r\nb\r\n"},
        {"a line end added at the end", "a", "a\r\n"},
        {"a line end removed at the start", "\r\na", "a"},
        {"CR LF pairs next to the change", "a\r\n\r\nb", "a\r\nb"},
        {"a changed multi-byte character", "x \xC3\xA9 y", "x \xC3\xAA y"},
        {"a character that starts the same", "\xC3\xA9", "\xC3\xA9\xC3\xA9"},
        {"everything", "abc", "xyz"},
        {"all lines to one", "abc\r\ndef", "x"},
        {"one line to several", "x", "abc\r\ndef"},
        {"no change", "same\r\ntext", "same\r\ntext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CProblemDoc document;
        document.OnNewDocument();
        document.ReplaceText(c.before, nullptr, 9);
        ASSERT_EQ(document.GetText(), c.before);
        document.GetTextBuffer().FlushUndoGroup();
        const int beforeCode = document.GetTextBuffer().GetUndoActionCode();
        document.ReplaceText(c.after, nullptr, 13);
        EXPECT_EQ(document.GetText(), c.after);
        EXPECT_TRUE(document.IsStale());
        if (c.before == c.after) {
            EXPECT_EQ(document.GetTextBuffer().GetUndoActionCode(), beforeCode);
            continue;
        }
        EXPECT_EQ(document.GetTextBuffer().GetUndoActionCode(), 13);
        ASSERT_TRUE(document.GetTextBuffer().Undo());
        EXPECT_EQ(document.GetText(), c.before);
    }
}

// A large text handed over with a step goes in by pieces of whole lines
// with the percentage told, and ends as the text handed over in one
// undo step; the step's false leaves the text, the undo state and the
// modified mark as they were.
TEST_F(TextDocuments, ReplaceTextWithAStepGoesInByPiecesAndCancelLeavesTheText)
{
    std::string large = "*: many parts\r\n*SYSTEM;\r\n";
    for (int i = 0; large.size() < (std::size_t{5} << 20); ++i)
        large += "R" + std::to_string(i) + " n" + std::to_string(i) + "-0 = 1k;  : r\xC3\xA9sistance\r\n";
    large += "*END;\r\n";
    const std::string before = "*: old\r\n*SYSTEM;\r\n*END;\r\n";
    for (const int stopAt : {-1, 2}) {
        SCOPED_TRACE(stopAt);
        CProblemDoc document;
        document.OnNewDocument();
        document.ReplaceText(before, nullptr, 9);
        document.SetModifiedFlag(false);
        editkit::CCrystalTextBuffer& buffer = document.GetTextBuffer();
        const int undoCode = buffer.GetUndoActionCode();
        std::vector<int> told;
        const bool done = document.ReplaceText(large, nullptr, 13, nullptr, [&](int percent) {
            told.push_back(percent);
            return static_cast<int>(told.size()) != stopAt;
        });
        EXPECT_EQ(done, stopAt < 0);
        if (stopAt < 0) {
            ASSERT_GE(told.size(), 4u);
            EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
            EXPECT_EQ(told.back(), 100);
            EXPECT_EQ(document.GetText(), large);
            EXPECT_EQ(buffer.GetLineCount(), static_cast<int>(std::count(large.begin(), large.end(), '\n')) + 1);
            // The byte index followed the pieces.
            const std::size_t last = large.rfind("*END;");
            EXPECT_EQ(buffer.PositionToOffset({0, buffer.GetLineCount() - 2}), static_cast<std::int64_t>(last));
            EXPECT_EQ(buffer.OffsetToPosition(static_cast<std::int64_t>(large.rfind("R", last))).line,
                      buffer.GetLineCount() - 3);
            EXPECT_EQ(buffer.GetUndoActionCode(), 13);
            ASSERT_TRUE(buffer.Undo());
            EXPECT_EQ(document.GetText(), before);
            continue;
        }
        EXPECT_EQ(told.size(), 2u);
        EXPECT_EQ(document.GetText(), before);
        EXPECT_EQ(buffer.GetUndoActionCode(), undoCode);
        EXPECT_FALSE(buffer.CanRedo());
        EXPECT_FALSE(document.IsModified());
    }
}

// What a parse of a problem says: its messages and the description of
// the items at some offsets.
std::vector<std::string> MessageSummary(const CSystemInfo& system)
{
    std::vector<std::string> summary;
    for (const MessageRecord& message : system.messages)
        summary.push_back(std::to_string(message.code) + "@" + std::to_string(message.position.from) + "-" +
                          std::to_string(message.position.to) + ":" + message.text);
    return summary;
}

std::vector<std::string> ParseSummary(const CProblemInfo& problem, const std::vector<int>& offsets)
{
    std::vector<std::string> summary = MessageSummary(*problem.system);
    for (const int offset : offsets)
        summary.push_back(problem.DescribeAt(offset));
    return summary;
}

// The checking cycle parses a large problem beside the window thread: the
// result is taken on the window thread, is the parse of the text as it is,
// is dropped for a new parse when the text changed meanwhile, and a parse
// asked for meanwhile waits for it rather than parsing again.
TEST_F(TextDocuments, ALargeProblemIsParsedBesideTheWindowThread)
{
    std::string text = "*: many parts\r\n*SYSTEM;\r\n";
    for (int i = 0; text.size() < (std::size_t{3} << 19); ++i)
        text += "R" + std::to_string(i) + " n" + std::to_string(i) + "-0 = 1k;\r\n";
    text += "C1 n1 = (1;\r\n*END;\r\n";
    const std::vector<int> offsets = {30, static_cast<int>(text.size() / 2), static_cast<int>(text.find("C1"))};
    const auto expected = [&](const std::string& of) {
        CProblemInfo* problem = ParseProblemText(of, "");
        const std::vector<std::string> summary = ParseSummary(*problem, offsets);
        problem->SafeDelete();
        return summary;
    };
    const auto held = [&](CProblemDoc& document) {
        CProblemInfo* problem = document.GetProblemInfo(false);
        const std::vector<std::string> summary = problem ? ParseSummary(*problem, offsets) : std::vector<std::string>{};
        if (problem)
            problem->Release();
        return summary;
    };
    CProblemDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    document.ReplaceText(text, nullptr, 9);
    ASSERT_TRUE(document.GetTextBuffer().IsLarge());
    const std::vector<std::string> first = expected(text);
    ASSERT_GE(first.size(), 4u);

    // Started, nothing is taken before the window thread's events run.
    document.ReparseBeside();
    EXPECT_TRUE(document.IsParsingBeside());
    EXPECT_EQ(document.GetParseCount(), 0);
    EXPECT_TRUE(document.IsStale());
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return !document.IsParsingBeside(); }));
    EXPECT_EQ(document.GetParseCount(), 1);
    EXPECT_FALSE(document.IsStale());
    EXPECT_EQ(held(document), first);

    // A change while it runs: its result is dropped and the changed text parsed.
    std::string changed = text;
    changed.replace(changed.find("R7 "), 2, "Q7");
    document.SetStale();
    document.ReparseBeside();
    document.ReplaceText(changed, nullptr, 9);
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return !document.IsParsingBeside() && !document.IsStale(); }));
    EXPECT_EQ(held(document), expected(changed));
    EXPECT_NE(held(document), first);

    // A parse asked for meanwhile takes the one beside.
    document.ReplaceText(text, nullptr, 9);
    document.ReparseBeside();
    const int before = document.GetParseCount();
    CProblemInfo* now = document.GetProblemInfo(true);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(ParseSummary(*now, offsets), first);
    now->Release();
    EXPECT_EQ(document.GetParseCount(), before + 1);
    EXPECT_FALSE(document.IsParsingBeside());
}

// A problem over the size from which its check runs beside the window
// thread, the given statements at its end.
std::string LargeProblemText(const std::string& last)
{
    std::string text = "*: many parts\r\n*SYSTEM;\r\n";
    for (int i = 0; text.size() < (std::size_t{3} << 19); ++i)
        text += "R" + std::to_string(i) + " n" + std::to_string(i) + "-0 = 1k;\r\n";
    return text + last + "*END;\r\n";
}

// What a document's held parse says, with the description at each offset.
std::vector<std::string> HeldSummary(CProblemDoc& document, const std::vector<int>& offsets = {})
{
    CProblemInfo* problem = document.GetProblemInfo(false);
    const std::vector<std::string> summary = problem ? ParseSummary(*problem, offsets) : std::vector<std::string>{};
    if (problem)
        problem->Release();
    return summary;
}

std::vector<std::string> SummaryOf(const std::string& text, const std::vector<int>& offsets = {})
{
    CProblemInfo* problem = ParseProblemText(text, "");
    const std::vector<std::string> summary = ParseSummary(*problem, offsets);
    problem->SafeDelete();
    return summary;
}

// Typed into a large problem, each parse beside the window thread reads
// the text from pieces kept in step with the edits, not from a copy of the
// whole text, and its result is the parse of the text as edited, through
// Undo and Redo too.
TEST_F(TextDocuments, EditsOfALargeProblemAreParsedBesideWithoutCopyingTheText)
{
    CProblemDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    document.ReplaceText(LargeProblemText("C1 n1 = (1;\r\n"), nullptr, 9);
    const auto parseBeside = [&] {
        document.SetStale();  // as the view does after every change
        document.ReparseBeside();
        return platform::test::ProcessUntil([&] { return !document.IsParsingBeside() && !document.IsStale(); });
    };
    // The first parse copies the characters once and keeps their pieces.
    ASSERT_TRUE(parseBeside());
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return document.KeepsTextPieces(); }));

    using Edit = std::function<void(editkit::CCrystalTextBuffer&)>;
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"a character", [](editkit::CCrystalTextBuffer& b) { b.InsertText({0, 500}, QStringLiteral("X"), 0); }},
        {"a statement", [](editkit::CCrystalTextBuffer& b) {
             b.InsertText({0, 3}, QStringLiteral("Q1 a b = (;\n"), 0);
         }},
        {"a line's end", [](editkit::CCrystalTextBuffer& b) { b.DeleteText({8, 20}, {0, 21}, 0); }},
        {"undone", [](editkit::CCrystalTextBuffer& b) { ASSERT_TRUE(b.Undo()); }},
        {"redone", [](editkit::CCrystalTextBuffer& b) { ASSERT_TRUE(b.Redo()); }},
        {"all undone", [](editkit::CCrystalTextBuffer& b) {
             while (b.GetUndoActionCode() == 0)
                 ASSERT_TRUE(b.Undo());
         }},
    };
    editkit::CCrystalTextBuffer& buffer = document.GetTextBuffer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit(buffer);
        const int reads = buffer.GetWholeTextReads();
        ASSERT_TRUE(parseBeside());
        EXPECT_EQ(buffer.GetWholeTextReads(), reads);
        const std::string text = buffer.GetText();
        const std::vector<int> offsets = {30, static_cast<int>(text.size() / 2), static_cast<int>(text.size()) - 10};
        EXPECT_EQ(HeldSummary(document, offsets), SummaryOf(text, offsets));
    }
    EXPECT_EQ(buffer.GetText(), LargeProblemText("C1 n1 = (1;\r\n"));
}

// A large text's replaced parse is freed beside the window thread once
// nothing holds it; one a holder keeps stays whole until it lets go.
TEST_F(TextDocuments, AReplacedParseOfALargeProblemStaysWhileHeld)
{
    CProblemDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    const std::string text = LargeProblemText("C1 n1 = (1;\r\n");
    document.ReplaceText(text, nullptr, 9);
    const auto parseBeside = [&] {
        document.ReparseBeside();
        return platform::test::ProcessUntil([&] { return !document.IsParsingBeside() && !document.IsStale(); });
    };
    ASSERT_TRUE(parseBeside());
    const std::vector<std::string> first = HeldSummary(document);
    CProblemInfo* held = document.GetProblemInfo(false);
    ASSERT_NE(held, nullptr);
    CSystemInfo* heldSystem = held->system;
    heldSystem->AddRef();
    held->Release();

    document.GetTextBuffer().InsertText({0, 2}, QStringLiteral("R0 a b = 2;\n"), 0);
    document.SetStale();
    ASSERT_TRUE(parseBeside());
    EXPECT_EQ(document.GetRetiredCount(), 1u);
    EXPECT_NE(HeldSummary(document), first);
    EXPECT_EQ(MessageSummary(*heldSystem), first);
    heldSystem->Release();

    document.GetTextBuffer().InsertText({0, 2}, QStringLiteral("R00 a b = 3;\n"), 0);
    document.SetStale();
    ASSERT_TRUE(parseBeside());
    EXPECT_EQ(document.GetRetiredCount(), 0u);
    EXPECT_EQ(HeldSummary(document), SummaryOf(document.GetText()));
}

// A large problem's file read in, or read again from disk, while a parse
// beside cuts the text before into pieces: the pieces are not kept, and the
// parses after read the text read, though it has the lines and bytes of
// the one before.
TEST_F(TextDocuments, AFileReadWhileALargeProblemIsParsedBesideIsParsedAsRead)
{
    const std::string before = LargeProblemText("C1 n1 = (1;\r\n");
    const std::string after = LargeProblemText("C9 n9 = )1;\r\n");
    ASSERT_NE(SummaryOf(before), SummaryOf(after));
    const struct {
        const char* name;
        std::function<bool(CProblemDoc&, const std::string&)> read;
    } cases[] = {
        {"read in", [](CProblemDoc& d, const std::string& path) { return d.OnOpenDocument(path); }},
        {"read again", [](CProblemDoc& d, const std::string&) { return d.Reload(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("large.prb", before);
        CProblemDoc document;
        ASSERT_TRUE(document.OnOpenDocument(Path("large.prb")));
        document.SetPathName(Path("large.prb"));
        document.SetStale();
        document.ReparseBeside();
        ASSERT_TRUE(document.IsParsingBeside());
        Write("large.prb", after);
        ASSERT_TRUE(c.read(document, Path("large.prb")));
        // Edits after, as the view checks them.
        for (const QString& typed : {QStringLiteral("*"), QStringLiteral(": x")}) {
            document.SetStale();
            ASSERT_TRUE(platform::test::ProcessUntil([&] { return !document.IsParsingBeside(); }));
            document.GetTextBuffer().InsertText({0, 0}, typed, 0);
            document.SetStale();
            document.ReparseBeside();
            ASSERT_TRUE(
                platform::test::ProcessUntil([&] { return !document.IsParsingBeside() && !document.IsStale(); }));
            EXPECT_EQ(HeldSummary(document), SummaryOf(document.GetText()));
        }
        EXPECT_EQ(document.GetText(), ": x*" + after);
    }
}

TEST(ChangedSpan, TheSharedStartAndEndAreLeftAlone)
{
    struct Case {
        const char* before;
        const char* after;
        std::size_t start, oldEnd, newEnd;
    };
    const Case cases[] = {
        {"TR 0 1m;", "TR 0 20m;", 5, 6, 7},
        {"ab", "ab", 2, 2, 2},
        {"a\r\nb", "a\r\nc\r\nb", 3, 3, 6},  // from the line start, not between CR and LF
        {"aa", "aaa", 2, 2, 3},
        {"\xC3\xA9", "\xC3\xAA", 0, 2, 2},  // the whole character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        const ChangedSpan span = FindChangedSpan(c.before, c.after);
        EXPECT_EQ(span.start, c.start);
        EXPECT_EQ(span.oldEnd, c.oldEnd);
        EXPECT_EQ(span.newEnd, c.newEnd);
    }
}

const char* const BrokenProblem = "*: broken\r\n*SYSTEM;\r\nE1 in = 1;\r\nR1 in out = ;\r\nR2 out = 1k;\r\n*END;\r\n";

// Text services that keep the last parse handed to the tools.
class ContextServices : public vexdesk::CPlainTextServices {
public:
    void OnCaretContext(CSystemInfo* info, CInputView&, int, std::int64_t) override { context = info; }
    // Counted: the answer may search the whole parse.
    bool IsStatementCommandEnabled(CInputView&, int command) override
    {
        ++statementQuestions;
        return command == vexdesk::textcmd::EditStatement;
    }
    const CSystemInfo* context = nullptr;
    int statementQuestions = 0;
};

// A problem in a view, with a manual ticker.
class ProblemView : public TextDocuments {
protected:
    void SetUp() override
    {
        TextDocuments::SetUp();
        m_previousTicker = platform::SetTicker(&ticker);
        m_previousServices = vexdesk::SetTextServices(&services);
        Write("p.prb", BrokenProblem);
        ASSERT_TRUE(document.OnOpenDocument(Path("p.prb")));
        document.SetPathName(Path("p.prb"));
        view = new CInputView;
        document.AddView(view);
        view->OnInitialUpdate();
        view->resize(600, 400);
        view->show();
        view->GetEditor()->setFocus();
        view->OnActivateView(true);
    }
    void TearDown() override
    {
        view->OnActivateView(false);
        document.RemoveView(view);
        delete view;
        platform::SetTicker(m_previousTicker);
        vexdesk::SetTextServices(m_previousServices);
        TextDocuments::TearDown();
    }
    MessageRecord FirstMessage()
    {
        CSystemInfo* info = document.GetInfo(false);
        EXPECT_NE(info, nullptr);
        EXPECT_FALSE(info->messages.empty());
        MessageRecord first = info->messages.front();
        info->Release();
        return first;
    }

    platform::CManualTicker ticker;
    ContextServices services;
    CProblemDoc document;
    CInputView* view = nullptr;

private:
    platform::ITicker* m_previousTicker = nullptr;
    vexdesk::ITextServices* m_previousServices = nullptr;
};

TEST_F(ProblemView, CaretOnTheMessageRangeShowsItsTextAndOffItTheIdleText)
{
    const MessageRecord message = FirstMessage();
    const TextPoint at = document.OffsetToPosition(message.position.from);
    view->SetCursorPos(at);
    EXPECT_EQ(services.statusText, message.text);
    view->SetCursorPos({0, 0});
    EXPECT_EQ(services.statusText, "");
}

TEST_F(ProblemView, TypingBurstReparsesOnceAfterItEnds)
{
    const int before = document.GetParseCount();
    QTextCursor cursor = view->GetEditor()->textCursor();
    cursor.movePosition(QTextCursor::End);
    for (int key = 0; key < 30; ++key) {
        view->GetEditor()->setTextCursor(cursor);
        view->GetEditor()->insertPlainText(QStringLiteral(":"));
        ticker.Advance(60);
    }
    EXPECT_EQ(document.GetParseCount(), before);
    ticker.Advance(300);
    EXPECT_EQ(document.GetParseCount(), before + 1);
    EXPECT_FALSE(document.IsStale());
}

// Another window taking the focus from a large text starts its parse beside
// the window thread; the result is taken on the window thread and reaches the
// tools that show the caret's context.
TEST_F(ProblemView, FocusLossParsesALargeTextBesideTheWindowThread)
{
    const std::string text = LargeProblemText("C1 n1 = (1;\r\n");
    document.ReplaceText(text, view, 9);
    ASSERT_TRUE(document.GetTextBuffer().IsLarge());
    ASSERT_TRUE(document.IsStale());
    const int parses = document.GetParseCount();
    const int beside = document.GetBesideParseCount();

    QLineEdit other;
    other.show();
    other.activateWindow();
    other.setFocus();
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return other.hasFocus() && !view->GetEditor()->hasFocus(); }));
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return !document.IsParsingBeside() && !document.IsStale(); }));
    EXPECT_EQ(document.GetParseCount(), parses + 1);
    EXPECT_EQ(document.GetBesideParseCount(), beside + 1);
    CProblemInfo* held = document.GetProblemInfo(false);
    ASSERT_NE(held, nullptr);
    CProblemInfo* expected = ParseProblemText(text, Path("p.prb").c_str());
    EXPECT_EQ(ParseSummary(*held, {}), ParseSummary(*expected, {}));
    expected->SafeDelete();
    EXPECT_EQ(services.context, held->system);
    held->Release();
}

// The commands' update runs after every event; the statement commands'
// enabling, which may search the whole parse for the item at the caret, is
// asked again only after a change of the caret, the text or the parse.
TEST_F(ProblemView, StatementCommandsAreAskedAgainOnlyAfterAChange)
{
    const auto update = [&] {
        bool enabled = false;
        for (int pass = 0; pass < 5; ++pass) {
            platform::CmdUI ui(vexdesk::textcmd::EditStatement);
            EXPECT_TRUE(view->UpdateCommand(ui));
            enabled = ui.IsEnabled();
        }
        return enabled;
    };
    const struct {
        const char* change;
        std::function<void()> make;
        int asked;
    } changes[] = {
        {"none", [] {}, 1},
        {"none again", [] {}, 1},
        {"caret", [&] { view->SetCursorPos({2, 3}); }, 2},
        {"text", [&] { view->GetEditor()->insertPlainText(QStringLiteral(" ")); }, 3},
        {"parse", [&] { document.Reparse(); }, 4},
    };
    for (const auto& c : changes) {
        c.make();
        EXPECT_TRUE(update()) << c.change;
        EXPECT_EQ(services.statementQuestions, c.asked) << c.change;
    }
    document.GetTextBuffer().SetReadOnly(true);
    EXPECT_FALSE(update());
}

// In a large text, whose parse the search for the item at the caret walks
// whole, typed keys are not looked up until its check has taken them in;
// a caret move in the checked text is.
TEST_F(ProblemView, ALargeTextsStatementCommandsFollowItsCheck)
{
    document.ReplaceText(LargeProblemText("C1 n1 = (1;\r\n"), view, 9);
    ASSERT_TRUE(document.GetTextBuffer().IsLarge());
    const auto update = [&] {
        platform::CmdUI ui(vexdesk::textcmd::EditStatement);
        EXPECT_TRUE(view->UpdateCommand(ui));
        return ui.IsEnabled();
    };
    const auto checked = [&] {
        view->GetCheckingCycle().OnTextChanged();
        ticker.Advance(300);
        return platform::test::ProcessUntil([&] { return !document.IsParsingBeside() && !document.IsStale(); });
    };
    ASSERT_TRUE(checked());
    EXPECT_TRUE(update());
    const int asked = services.statementQuestions;
    view->SetCursorPos({0, 100});
    for (const char* key : {"a", "b", "c"}) {
        view->GetEditor()->insertPlainText(QString::fromLatin1(key));
        EXPECT_TRUE(update()) << key;
    }
    EXPECT_EQ(services.statementQuestions, asked);
    ASSERT_TRUE(checked());
    EXPECT_TRUE(update());
    EXPECT_EQ(services.statementQuestions, asked + 1);
    view->SetCursorPos({2, 200});
    EXPECT_TRUE(update());
    EXPECT_EQ(services.statementQuestions, asked + 2);
}

TEST_F(ProblemView, StatementInsertionMovesTheCaretBackAndUndoes)
{
    view->SetCursorPos({0, 4});
    view->InsertStatementText("C1 out = \xC2\xB5;", 1);
    EXPECT_EQ(document.GetTextBuffer().GetLine(4).toStdString(), "C1 out = \xC2\xB5;R2 out = 1k;");
    EXPECT_EQ(view->GetCursorPos(), (TextPoint{10, 4}));
    EXPECT_EQ(document.GetTextBuffer().GetUndoActionCode(), CInputView::InsertActionCode);
    view->UndoInsert();
    EXPECT_EQ(document.GetText(), BrokenProblem);
}

TEST_F(ProblemView, PaintingDrawsTheVisibleLinesOnly)
{
    view->grab();  // paints once without failing on the overlay
    EXPECT_EQ(view->GetEditor()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

// A submodel open in an editor is parsed from the editor's text.
class OpenModels : public vexdesk::IInfoCacheEnvironment {
public:
    std::vector<std::string> GetModelFolders() const override { return {}; }
    bool GetOpenDocumentText(const std::string& path, std::string& text) const override
    {
        if (!model || std::filesystem::weakly_canonical(path) != std::filesystem::weakly_canonical(model->GetPathName()))
            return false;
        text = model->GetText();
        return true;
    }
    bool GetOpenDocumentInfo(const std::string&, bool, CSystemInfo*&) const override { return false; }
    // As a parse beside the window thread is given them.
    std::unordered_map<std::string, std::string> GetOpenSubmodelTexts() const override
    {
        if (!model)
            return {};
        return {{model->GetPathName(), model->GetText()}};
    }
    vexdesk::CModelDoc* model = nullptr;
};

// Submodels found through the caches over the open one, which the text
// services hand out, for the scope's lifetime.
class OpenModelScope {
public:
    OpenModelScope() : caches(environment), host(&caches)
    {
        services.caches = &caches;
        previous = vexdesk::SetTextServices(&services);
    }
    ~OpenModelScope() { vexdesk::SetTextServices(previous); }
    OpenModels environment;
    vexdesk::CInfoCaches caches;
    CParserHostScope host;
    vexdesk::CPlainTextServices services;
    vexdesk::ITextServices* previous = nullptr;
};

TEST_F(TextDocuments, EditedSubmodelIsSeenByTheProblemThatUsesIt)
{
    Write("rc.mod", "RC a, b;\r\nR1 a b = 1;\r\nEO@;\r\n");
    Write("top.prb", "*: top\r\n*SYSTEM;\r\nF1 > @ RC x, y;\r\nE1 x = 1;\r\n*END;\r\n");
    OpenModelScope scope;

    vexdesk::CModelDoc model;
    // Another spelling of the path than the folder search gives.
    const std::string spelling = dir + "/./rc.mod";
    ASSERT_TRUE(model.OnOpenDocument(spelling));
    model.SetPathName(spelling);
    scope.environment.model = &model;
    CProblemDoc problem;
    ASSERT_TRUE(problem.OnOpenDocument(Path("top.prb")));
    problem.SetPathName(Path("top.prb"));

    auto elementsOfSubmodel = [&]() {
        CSystemInfo* system = model.GetInfo(true);
        EXPECT_NE(system, nullptr);
        const std::size_t count = system ? system->elements.size() : 0;
        if (system)
            system->Release();
        return count;
    };
    EXPECT_EQ(elementsOfSubmodel(), 1u);
    model.GetTextBuffer().InsertText({0, 2}, QStringLiteral("R2 a b = 2;\n"), 0);
    model.SetStale();
    model.Reparse();
    EXPECT_EQ(elementsOfSubmodel(), 2u);

    problem.SetStale();  // as the problem view's activation does
    CSystemInfo* top = problem.GetInfo(true);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->messages.empty()) << top->messages.front().text;
    top->Release();
}

// A parse beside the window thread read the submodels as they were when it
// began: when one changes meanwhile, its result is not the current parse,
// however unchanged the problem's own text is, and the problem is parsed
// again with the changed submodel.
TEST_F(TextDocuments, AParseBesideIsDroppedWhenASubmodelItReadChanges)
{
    Write("rc.mod", "RC a, b;\r\nR1 a b = 1;\r\nEO@;\r\n");
    Write("top.prb", LargeProblemText("F1 > @ RC x, y;\r\nE1 x = 1;\r\n"));
    OpenModelScope scope;
    vexdesk::CModelDoc model;
    ASSERT_TRUE(model.OnOpenDocument(Path("rc.mod")));
    model.SetPathName(Path("rc.mod"));
    scope.environment.model = &model;

    // What a parse on the window thread says now, from a document of its own.
    const auto current = [&] {
        const std::unique_ptr<vexdesk::CInputDoc> reference = vexdesk::ReadInputDocument(false, Path("top.prb"));
        auto& problem = dynamic_cast<CProblemDoc&>(*reference);
        CProblemInfo* info = problem.GetProblemInfo(true);
        const std::vector<std::string> summary = ParseSummary(*info, {});
        info->Release();
        return summary;
    };
    CProblemDoc problem;
    ASSERT_TRUE(problem.OnOpenDocument(Path("top.prb")));
    problem.SetPathName(Path("top.prb"));
    ASSERT_TRUE(problem.GetTextBuffer().IsLarge());
    const std::vector<std::string> before = current();

    problem.ReparseBeside();
    ASSERT_TRUE(problem.IsParsingBeside());
    // The submodel gains a pin in its editor, and its view's focus loss
    // tells the open documents, before the parse beside is taken.
    model.ReplaceText("RC a, b, c;\r\nR1 a b = 1;\r\nR2 b c = 1;\r\nEO@;\r\n", nullptr, 0);
    model.Reparse();
    problem.OnSubmodelChanged("rc");
    const std::vector<std::string> after = current();
    ASSERT_NE(after, before);

    ASSERT_TRUE(platform::test::ProcessUntil([&] { return !problem.IsParsingBeside() && !problem.IsStale(); }));
    CProblemInfo* held = problem.GetProblemInfo(false);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(ParseSummary(*held, {}), after);
    held->Release();
    EXPECT_EQ(problem.GetParseCount(), 1);
    EXPECT_EQ(problem.GetBesideParseCount(), 1);
}

}  // namespace

namespace {

TEST_F(ProblemView, ShownLinesAreColouredAndOthersWhenScrolledTo)
{
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "R" + std::to_string(i) + " a b = 1; : comment\r\n";
    document.ReplaceText(text, view, 0);
    view->grab();
    auto formatsOf = [&](int line) {
        return document.GetTextBuffer().GetDocument()->findBlockByNumber(line).layout()->formats().size();
    };
    EXPECT_GT(formatsOf(1), 0);
    EXPECT_EQ(formatsOf(350), 0);  // off screen: left for later
    view->ScrollToLine(345);
    view->grab();
    EXPECT_GT(formatsOf(350), 0);
}

// Text and marks in the fixed-pitch font, marks where the layout draws the
// characters, and marks of a mended error gone with the next paint.
TEST_F(ProblemView, MarksFollowTheDrawnTextAndLeaveWithTheirErrors)
{
    QPlainTextEdit* editor = view->GetEditor();
    const QFontMetrics metrics(editor->document()->defaultFont());
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("MMMM")))
        << editor->document()->defaultFont().family().toStdString();

    // An undefined name after a tab.
    document.ReplaceText("*SYSTEM;\r\nR1\tin out = Rx;\r\n*END;\r\n", view, 0);
    ticker.Advance(1000);
    QCoreApplication::processEvents();
    editor->viewport()->repaint();
    const auto& marks = view->GetPaintedMarks();
    ASSERT_EQ(marks.size(), 1u) << view->UnderlinesJson();
    EXPECT_EQ(marks[0].line, 1);
    const QTextBlock line = editor->document()->findBlockByNumber(1);
    const auto xOf = [&](int column) {
        QTextCursor at(line);
        at.setPosition(line.position() + column);
        return editor->cursorRect(at).left();
    };
    const int name = static_cast<int>(line.text().indexOf(QStringLiteral("Rx")));
    EXPECT_NEAR(marks[0].left, xOf(name), 1.0) << view->UnderlinesJson();
    EXPECT_NEAR(marks[0].right, xOf(name + 2), 1.0) << view->UnderlinesJson();

    // Mended: the reparse repaints the text area without the old mark.
    document.ReplaceText("*SYSTEM;\r\nR1\tin out = 1k;\r\n*END;\r\n", view, 0);
    QCoreApplication::processEvents();
    ticker.Advance(1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->GetPaintedMarks().empty()) << view->UnderlinesJson();
}

TEST_F(ProblemView, UnderlinesForTheTestHook)
{
    const MessageRecord message = FirstMessage();
    const std::string json = view->UnderlinesJson();
    EXPECT_NE(json.find("\"line\":" + std::to_string(message.position.line - 1)), std::string::npos) << json;
    EXPECT_NE(json.find("\"colour\":12"), std::string::npos) << json;
}

}  // namespace

#include "vexdesk/text/TextTestVerbs.h"

namespace {

TEST_F(ProblemView, HookVerbsMoveTheCaretAndTypeIntoTheText)
{
    const MessageRecord message = FirstMessage();
    const TextPoint at = document.OffsetToPosition(message.position.from);
    EXPECT_EQ(vexdesk::RunCaretVerb(*view, std::to_string(at.line) + " " + std::to_string(at.column)), "ok");
    EXPECT_EQ(services.statusText, message.text);
    EXPECT_EQ(vexdesk::RunCaretVerb(*view, "x"), "error caret needs a line and a column");
    const int before = document.GetParseCount();
    EXPECT_EQ(vexdesk::RunTypeVerb(*view, "1k"), "ok");
    ticker.Advance(300);
    EXPECT_EQ(document.GetParseCount(), before + 1);
}

}  // namespace

namespace {

TEST(PrintHeader, NamesTheFileAndTheDate)
{
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 5;
    day.tm_hour = 12;
    EXPECT_EQ(vexdesk::PrintHeaderText("/models/amp.prb", std::mktime(&day)), "File \"amp.prb\"    March 05, 2026");
}

TEST_F(ProblemView, ParseWithoutMessagesRestoresTheIdleStatus)
{
    services.statusText = "stale text";
    document.ReplaceText("*: fine\r\n*SYSTEM;\r\nE1 a = 1;\r\nR1 a = 1k;\r\n*END;\r\n", view, 0);
    document.Reparse();
    CSystemInfo* info = document.GetInfo(false);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->messages.empty()) << info->messages.front().text;
    info->Release();
    EXPECT_EQ(services.statusText, "");
}

}  // namespace
