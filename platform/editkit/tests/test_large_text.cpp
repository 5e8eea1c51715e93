#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "TempFolderTest.h"
#include "platform/editkit/CrystalEditView.h"

namespace {

using editkit::CCrystalTextBuffer;
using editkit::TextPoint;

// A file just over the size whose text fills in after the first lines, with
// a line of two-byte characters near its end; lines LF-terminated.
class LargeText : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::string bytes;
        for (int i = 0; bytes.size() <= CCrystalTextBuffer::FilledLater + 4096; ++i)
            bytes += "R" + std::to_string(i) + " n" + std::to_string(i) + " n" + std::to_string(i + 1) +
                     " = 1k; : a resistor of the long ladder\n";
        bytes += "* \xC3\xA4\xC3\xB6\xC3\xBC\nlast = 1;";
        WriteBytes(Path("large.prb"), bytes);
        m_bytes = bytes;
        m_lines = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    }
    // The parser's text: lines joined by CR LF.
    std::string ParserText() const
    {
        std::string text;
        for (const char c : m_bytes)
            text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return text;
    }
    void Load(CCrystalTextBuffer& buffer) const
    {
        std::string error;
        ASSERT_TRUE(buffer.LoadFromFile(Path("large.prb"), error)) << error;
    }

    std::string m_bytes;
    int m_lines = 0;
};

// Whatever needs the whole text fills it first and sees every line, not
// modified and with nothing to undo; lines already in do not.
TEST_F(LargeText, WhatNeedsTheWholeTextFillsItFirst)
{
    const std::string parser = ParserText();
    const struct Row {
        const char* what;
        std::function<void(CCrystalTextBuffer&)> ask;
    } rows[] = {
        {"line count", [&](CCrystalTextBuffer& b) { EXPECT_EQ(b.GetLineCount(), m_lines); }},
        {"last line", [&](CCrystalTextBuffer& b) { EXPECT_EQ(b.GetLine(m_lines - 1), QStringLiteral("last = 1;")); }},
        {"offset of a late line",
         [&](CCrystalTextBuffer& b) {
             EXPECT_EQ(b.PositionToOffset({4, m_lines - 1}), static_cast<std::int64_t>(parser.size() - 5));
             EXPECT_EQ(b.OffsetToPosition(static_cast<std::int64_t>(parser.size() - 5)), (TextPoint{4, m_lines - 1}));
         }},
        {"parser text", [&](CCrystalTextBuffer& b) { EXPECT_EQ(b.GetText(), parser); }},
        {"parser text made from the characters elsewhere",
         [&](CCrystalTextBuffer& b) { EXPECT_EQ(CCrystalTextBuffer::ParserText(b.GetRawText()), parser); }},
        {"save",
         [&](CCrystalTextBuffer& b) {
             b.SaveToFile(Path("copy.prb"), false);
             EXPECT_EQ(ReadBytes(Path("copy.prb")), m_bytes);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CCrystalTextBuffer buffer;
        Load(buffer);
        ASSERT_TRUE(buffer.IsFilling());
        EXPECT_TRUE(buffer.IsLarge());
        EXPECT_TRUE(buffer.GetReadOnly());
        EXPECT_EQ(buffer.GetLine(1).left(3), QStringLiteral("R1 "));
        EXPECT_TRUE(buffer.IsFilling()) << "a line already in is read as it is";
        row.ask(buffer);
        EXPECT_FALSE(buffer.IsFilling());
        EXPECT_FALSE(buffer.GetReadOnly());
        EXPECT_FALSE(buffer.IsModified());
        EXPECT_FALSE(buffer.CanUndo());
        EXPECT_EQ(buffer.GetLineCount(), m_lines);
        EXPECT_EQ(buffer.GetByteIndex().GetLineCount(), m_lines);
    }
}

// An edit during the filling lands on the whole text and is one undo step.
TEST_F(LargeText, AnEditFillsTheTextAndUndoesAlone)
{
    CCrystalTextBuffer buffer;
    Load(buffer);
    ASSERT_TRUE(buffer.InsertText({0, m_lines - 1}, QStringLiteral("* "), 1));
    EXPECT_EQ(buffer.GetLine(m_lines - 1), QStringLiteral("* last = 1;"));
    EXPECT_TRUE(buffer.IsModified());
    ASSERT_TRUE(buffer.Undo());
    EXPECT_FALSE(buffer.CanUndo());
    EXPECT_FALSE(buffer.IsModified());
    EXPECT_EQ(buffer.GetText(), ParserText());
}

// The progress sink of the opening follows the rest of the text and is let
// go once it is in, or when the text is replaced before; a read-only file
// stays read-only after the filling.
TEST_F(LargeText, TheFillingReportsProgressAndLetsGoOfItsSink)
{
    auto percents = std::make_shared<std::vector<int>>();
    const auto install = [&] {
        return CCrystalTextBuffer::SetLoadProgress([percents](int percent) { percents->push_back(percent); });
    };
    {
        CCrystalTextBuffer buffer;
        const auto previous = install();
        Load(buffer);
        CCrystalTextBuffer::SetLoadProgress(previous);
        EXPECT_EQ(percents.use_count(), 2) << "the buffer keeps the sink while it fills";
        buffer.FinishLoading();
        ASSERT_FALSE(percents->empty());
        EXPECT_TRUE(std::is_sorted(percents->begin(), percents->end()));
        EXPECT_EQ(percents->back(), 100);
        EXPECT_EQ(percents.use_count(), 1);
    }
    {
        CCrystalTextBuffer buffer;
        const auto previous = install();
        Load(buffer);
        CCrystalTextBuffer::SetLoadProgress(previous);
        buffer.FreeAll();
        EXPECT_EQ(percents.use_count(), 1);
        EXPECT_FALSE(buffer.IsFilling());
        EXPECT_EQ(buffer.GetText(), "");
    }
    std::filesystem::permissions(Path("large.prb"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    CCrystalTextBuffer buffer;
    Load(buffer);
    buffer.FinishLoading();
    EXPECT_TRUE(buffer.GetReadOnly());
    EXPECT_FALSE(buffer.InsertText({0, 0}, QStringLiteral("x"), 0));
}

class CLargeView : public editkit::CCrystalEditView {
public:
    explicit CLargeView(CCrystalTextBuffer& buffer) : m_buffer(buffer) { AttachToBuffer(); }
    CCrystalTextBuffer* LocateTextBuffer() override { return &m_buffer; }

private:
    CCrystalTextBuffer& m_buffer;
};

// Notes whether the buffer was still filling when the view was first drawn.
class CFirstPaint : public QObject {
public:
    explicit CFirstPaint(const CCrystalTextBuffer& buffer) : m_buffer(buffer) {}
    int paints = 0;
    bool fillingAtFirst = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paints++ == 0)
            fillingAtFirst = m_buffer.IsFilling();
        return QObject::eventFilter(watched, event);
    }

private:
    const CCrystalTextBuffer& m_buffer;
};

// The first lines are drawn read-only before the rest goes in; afterwards
// the editor takes keys, and Select All then holds the whole text.
TEST_F(LargeText, TheViewDrawsTheFirstLinesThenFillsTheRest)
{
    CCrystalTextBuffer buffer;
    Load(buffer);
    CLargeView view(buffer);
    CFirstPaint probe(buffer);
    view.GetEditor()->viewport()->installEventFilter(&probe);
    EXPECT_TRUE(view.GetEditor()->isReadOnly());
    view.resize(400, 300);
    view.show();
    for (int turn = 0; turn < 100 && buffer.IsFilling(); ++turn)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_GT(probe.paints, 0);
    EXPECT_TRUE(probe.fillingAtFirst);
    EXPECT_FALSE(buffer.IsFilling());
    EXPECT_FALSE(view.GetEditor()->isReadOnly());
    view.GetEditor()->selectAll();
    EXPECT_EQ(view.GetEditor()->textCursor().selectionEnd(), view.GetEditor()->document()->characterCount() - 1);
    EXPECT_EQ(view.GetEditor()->document()->blockCount(), m_lines);
}

// A view lays out the lines it shows, not every line: the editor's passes
// over the whole text (when the document is set on it, when the widest line
// narrows) would leave each line a layout object of a few hundred bytes.
TEST_F(LargeText, AViewKeepsNoLayoutPerLine)
{
    // Heap bytes in use once the text is all in and its first and last
    // lines, which views have laid out, have narrowed; a view's window and
    // fonts are a fixed cost.
    const auto inUse = [this](bool withView) {
        CCrystalTextBuffer buffer;
        Load(buffer);
        std::unique_ptr<CLargeView> view;
        if (withView) {
            view = std::make_unique<CLargeView>(buffer);
            view->resize(400, 300);
            view->show();
            for (int turn = 0; turn < 100 && buffer.IsFilling(); ++turn)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
            view->grab();
        }
        buffer.FinishLoading();
        for (int line = 0; line < 100; ++line) {
            EXPECT_TRUE(buffer.DeleteText({0, line}, {3, line}, 0));
            EXPECT_TRUE(buffer.DeleteText({0, m_lines - 1 - line}, {3, m_lines - 1 - line}, 0));
        }
        if (view) {
            view->grab();
            QApplication::processEvents();
        }
        const struct mallinfo2 heap = ::mallinfo2();
        return static_cast<std::ptrdiff_t>(heap.uordblks + heap.hblkhd);
    };
    inUse(true);  // the first window's fonts and caches stay
    const std::ptrdiff_t withView = inUse(true);
    const std::ptrdiff_t withoutView = inUse(false);
    EXPECT_LT(withView - withoutView, std::ptrdiff_t{3} << 20) << m_lines << " lines";
}

}  // namespace
