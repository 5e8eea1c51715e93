// LaTeX colouring, the paragraph reflow, the master search and the insert
// commands at the caret.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vexdesk/text/latex/LatexBuild.h"
#include "vexdesk/text/latex/LatexColouring.h"
#include "vexdesk/text/latex/LatexDoc.h"
#include "vexdesk/text/latex/LatexEditing.h"
#include "vexdesk/text/latex/LatexServices.h"
#include "vexdesk/text/latex/LatexView.h"

namespace {

using editkit::CColourBlocks;
using editkit::ColourBlock;
using editkit::TextPoint;
using namespace vexdesk;

// Checks the LaTeX editor from the bottom up. Tables of rows drive the pure functions for
// colouring, reflow and master search; a fixture then loads a real file into a document with one
// view and runs commands on it, reading the text back from the document's buffer. The view and
// document reach builds and viewers through the services set with SetLatexServices, so two tests
// put in services that only record the calls, and no build or viewer is started there.
constexpr int N = latexcolour::Normal;
constexpr int B = latexcolour::Command;
constexpr int G = latexcolour::Comment;

// One text given line by line: blocks[i] lists where each colour starts on lines[i], and endState
// is the state after the last line. An empty list is right both for a line in the normal colour
// and for an empty line inside an open argument.
struct ColourRow {
    std::vector<std::u16string> lines;
    std::vector<std::vector<ColourBlock>> blocks;
    std::uint32_t endState;
};

TEST(LatexColouring, CommandsArgumentsAndComments)
{
    // The state counts the braces still open. After "\emph{open" it is 1, so "still} done" starts
    // in the command colour at 0 and turns normal at 6, just behind the closing brace at 5. Nested
    // braces are counted too, so the \section row turns normal only at 26, and the escaped brace
    // in "\label{a\}b}" closes nothing.
    const std::vector<ColourRow> rows = {
        {{u"plain text"}, {{}}, 0},
        {{u""}, {{}}, 0},
        {{u"\\section{A {nested} title} after"}, {{{0, B}, {26, N}}}, 0},
        {{u"50\\% off"}, {{{2, B}, {4, N}}}, 0},
        {{u"text % comment"}, {{{5, G}}}, 0},
        {{u"\\emph{open", u"still} done"}, {{{0, B}}, {{0, B}, {6, N}}}, 0},
        {{u"\\textbf{a", u"", u"b}"}, {{{0, B}}, {}, {{0, B}, {2, N}}}, 0},
        {{u"\\item text"}, {{{0, B}, {5, N}}}, 0},
        {{u"\\\\ next"}, {{{0, B}, {2, N}}}, 0},
        {{u"\\foo\\bar{x} y"}, {{{0, B}, {11, N}}}, 0},
        {{u"\\label{a\\}b} c"}, {{{0, B}, {12, N}}}, 0},
        {{u"\\cmd{a{b", u"c}d}e"}, {{{0, B}}, {{0, B}, {4, N}}}, 0},
        {{u"\\x{"}, {{{0, B}}}, 1},
        {{u"\\sec*{T} %c"}, {{{0, B}, {8, N}, {9, G}}}, 0},
    };
    for (const ColourRow& row : rows) {
        // The state is kept across the lines of one row but starts at 0 for each row, so an
        // argument left open in one row cannot colour the next.
        std::uint32_t state = 0;
        for (std::size_t i = 0; i < row.lines.size(); ++i) {
            CColourBlocks blocks;
            state = ColourLatexLine(row.lines[i], &blocks, state);
            EXPECT_EQ(blocks.Blocks(), row.blocks[i]) << std::string(row.lines[i].begin(), row.lines[i].end());
        }
        EXPECT_EQ(state, row.endState) << std::string(row.lines.back().begin(), row.lines.back().end());
    }
    // Only the state is wanted.
    EXPECT_EQ(ColourLatexLine(u"\\a{{", nullptr, 0), 2u);
}

// When reflows is false no result may come back, and expected is not looked at.
struct ReflowRow {
    std::vector<std::string> lines;
    int caretLine;
    bool reflows;
    LatexReflow expected;
};

TEST(LatexReflow, ParagraphAtTheCaret)
{
    // With two blanks of indentation this makes 2 + 70 + 1 + 10 = 83 columns, more than 75, so the
    // break falls at the blank. The second line is then 2 + 10 = 12 long, which gives the caret
    // {12, 1}. A tab counts as one character in the caret's column, so "\ta b c" ends at 6.
    const std::string longWords = std::string(70, 'a') + " " + std::string(10, 'b');
    const std::vector<ReflowRow> rows = {
        // Joined and wrapped; the blank line ends the paragraph.
        {{"one  two", "three", "", "four"}, 0, true, {0, 2, "one two three\r\n", {13, 0}}},
        // Upwards from the caret too.
        {{"x", "one", "two"}, 2, true, {0, 3, "x one two\r\n", {9, 0}}},
        // Other indentation is another paragraph.
        {{"  a", "  b", "c"}, 1, true, {0, 2, "  a b\r\n", {5, 0}}},
        {{"\ta b", "\tc"}, 0, true, {0, 2, "\ta b c\r\n", {6, 0}}},
        // Only white space: nothing.
        {{"text", "   "}, 1, false, {}},
        {{"text", ""}, 1, false, {}},
        // Wrapped at 75 columns, each line indented.
        {{"  " + longWords}, 0, true, {0, 1, "  " + std::string(70, 'a') + "\r\n  " + std::string(10, 'b') + "\r\n", {12, 1}}},
    };
    for (const ReflowRow& row : rows) {
        const std::optional<LatexReflow> reflow = ReflowLatexParagraph(row.lines, row.caretLine);
        ASSERT_EQ(reflow.has_value(), row.reflows) << row.lines.front();
        if (reflow) {
            EXPECT_EQ(*reflow, row.expected) << row.lines.front();
        }
    }
    // A caret line behind the end of the text gives no result instead of reading past the lines.
    EXPECT_FALSE(ReflowLatexParagraph({"a"}, 3).has_value());
}

TEST(LatexMaster, FirstTextFromTheActiveOneWithTheDocumentBegin)
{
    // The texts are ordered from the active one on, so of two that qualify the first wins. The
    // closing brace belongs to the searched text, which is why "\begin{documents}" does not count;
    // -1 also covers an empty list.
    const struct {
        std::vector<std::string_view> texts;
        int master;
    } rows[] = {
        {{"\\section{part}", "\\begin{document}x"}, 1},
        {{"\\begin{document}", "\\begin{document}"}, 0},
        {{"a", "b"}, -1},
        {{}, -1},
        {{"\\begin{documents}"}, -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FindMasterText(row.texts), row.master);
}

class LatexViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("latex-view-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        // The services are a member of the fixture, so the previous ones are kept here and put
        // back in TearDown before that member is destroyed.
        m_previous = SetLatexServices(&services);
    }
    void TearDown() override
    {
        // The view leaves the document before it is destroyed, so the document is not left with a
        // pointer to it. Tests that close the view themselves have reset m_view, and this step is
        // then passed over.
        if (m_view) {
            document.RemoveView(m_view.get());
            m_view.reset();
        }
        SetLatexServices(m_previous);
        std::filesystem::remove_all(m_folder);
    }
    // Loads the text from doc.tex and then attaches a new view to the document. Assigning m_view
    // destroys an earlier view without taking it out of the document, so a test that opens twice
    // must first call RemoveView and reset m_view.
    CLatexView* Open(const std::string& text)
    {
        const std::string path = (m_folder / "doc.tex").string();
        // Binary mode keeps the line ends exactly as the test wrote them. The stream is a
        // temporary, so the file is closed and complete before the next line loads it.
        std::ofstream(path, std::ios::binary) << text;
        EXPECT_TRUE(document.OnOpenDocument(path));
        document.SetPathName(path);
        m_view = std::make_unique<CLatexView>();
        document.AddView(m_view.get());
        m_view->OnInitialUpdate();
        m_view->resize(600, 400);
        return m_view.get();
    }
    std::string Text() const { return document.GetTextBuffer().GetText(); }

    CLatexServices services;
    CLatexDoc document;
    std::unique_ptr<CLatexView> m_view;
    std::filesystem::path m_folder;
    CLatexServices* m_previous = nullptr;
};

TEST_F(LatexViewTest, InsertCommandsPlaceTheCaretMidLineAndOverASelection)
{
    // Points are {column, line}, both counted from 0.
    struct Row {
        int id;
        std::string midLine;   // "ab" + insertion + "cd"
        TextPoint midCaret;    // inserted after "ab" on line 1
        TextPoint overCaret;   // over "XY" of line 1 "abXYcd"
    };
    const std::vector<Row> rows = {
        {6105, "ab{\\bf }cd", {7, 1}, {7, 1}},
        {6112, "ab\\e{}cd", {5, 1}, {5, 1}},
        {6108, "ab\\begin{enumerate}\r\n\\item \r\n\\end{enumerate}\r\ncd", {6, 2}, {6, 2}},
        {6113, "ab\\begin{itemize}\r\n\\item \r\n\\end{itemize}\r\ncd", {6, 2}, {6, 2}},
        {6114, "ab\\item cd", {8, 1}, {8, 1}},
        {6111, "ab$$cd", {3, 1}, {3, 1}},
        {6107, "ab$$\r\n\r\n$$\r\ncd", {0, 2}, {0, 2}},
        {6109, "ab%\r\n\\begin{equation}\r\n\\label{eq:}\r\n\r\n\\end{equation}\r\n%\r\ncd", {0, 4}, {0, 4}},
        {6118,
         "ab\\begin{table}[hbt]\r\n\\centering\r\n\\begin{tabular}{}\r\n\r\n\\end{tabular}\r\n\\label{fig:}\r\n"
         "\\end{table}\r\ncd",
         {0, 4},
         {0, 4}},
        {6106, "ab\\code{}cd", {8, 1}, {8, 1}},
        {6115, "ab\\section{}\r\ncd", {11, 1}, {11, 1}},
        {6116, "ab\\subsection{}\r\ncd", {14, 1}, {14, 1}},
        {6117, "ab\\subsubsection{}\r\ncd", {17, 1}, {17, 1}},
    };
    // An insertion added to the program without a row here fails at this point, so none goes
    // untested.
    ASSERT_EQ(rows.size(), LatexInsertions().size());
    for (const Row& row : rows) {
        CLatexView* view = Open("first\r\nabcd\r\nlast");
        view->SetCursorPos({2, 1});
        ASSERT_TRUE(view->ExecuteCommand(row.id)) << row.id;
        EXPECT_EQ(Text(), "first\r\n" + row.midLine + "\r\nlast") << row.id;
        EXPECT_EQ(view->GetCursorPos(), row.midCaret) << row.id;
        EXPECT_FALSE(view->GetEditor()->textCursor().hasSelection()) << row.id;
        // One undo step takes it back.
        document.GetTextBuffer().Undo();
        EXPECT_EQ(Text(), "first\r\nabcd\r\nlast") << row.id;
        document.RemoveView(m_view.get());
        m_view.reset();

        view = Open("first\r\nabXYcd\r\nlast");
        // The selection is given with its end first, as when it is made backwards. Replacing "XY"
        // must leave the same text and caret as inserting between "ab" and "cd", so midLine serves
        // both cases.
        view->SetSelection({4, 1}, {2, 1});
        view->ExecuteCommand(row.id);
        EXPECT_EQ(Text(), "first\r\n" + row.midLine + "\r\nlast") << row.id << " over a selection";
        EXPECT_EQ(view->GetCursorPos(), row.overCaret) << row.id << " over a selection";
        document.RemoveView(m_view.get());
        m_view.reset();
    }
}

TEST_F(LatexViewTest, OwnKeysComeBeforeTheProgramsAndFigureStaysDisabled)
{
    CLatexView* view = Open("text\r\n");
    view->SetCursorPos({4, 0});
    // Ctrl+M is inline math; Ctrl+A is left to Select All.
    EXPECT_TRUE(view->HandleKey(Qt::Key_M, Qt::ControlModifier));
    EXPECT_EQ(Text(), "text$$\r\n");
    EXPECT_FALSE(view->HandleKey(Qt::Key_A, Qt::ControlModifier));
    EXPECT_TRUE(view->HandleKey(Qt::Key_1, Qt::ControlModifier));
    // Ctrl+M left the caret at 5, between the two dollar signs. The nine characters of "\section{"
    // go in there, and 5 + 9 = 14.
    EXPECT_EQ(view->GetCursorPos(), (TextPoint{14, 0}));
    // The shortcut override is taken, so a frame shortcut of the key never fires.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_F, Qt::ControlModifier);
    // The event goes to the inner editor widget, which has the focus in use, and reaches the view
    // through its event filter.
    QApplication::sendEvent(view->GetEditor(), &override);
    EXPECT_TRUE(override.isAccepted());
    platform::CmdUI figure(latexcmd::Figure);
    view->UpdateCommand(figure);
    EXPECT_FALSE(figure.IsEnabled());
}

TEST_F(LatexViewTest, ReflowIsOneUndoStep)
{
    CLatexView* view = Open("intro\r\n\r\none\r\ntwo three\r\n\r\nend");
    // The caret is on the paragraph's second line, so the reflow has to look upwards for "one";
    // the blank lines keep "intro" and "end" out of it.
    view->SetCursorPos({1, 3});
    view->ExecuteCommand(latexcmd::FormatParagraph);
    EXPECT_EQ(Text(), "intro\r\n\r\none two three\r\n\r\nend");
    EXPECT_EQ(view->GetCursorPos(), (TextPoint{13, 2}));
    EXPECT_EQ(document.GetTextBuffer().GetUndoActionCode(), ReflowActionCode);
    // A single undo has to bring back both old lines, so removing them and inserting the new text
    // must form one group.
    document.GetTextBuffer().Undo();
    EXPECT_EQ(Text(), "intro\r\n\r\none\r\ntwo three\r\n\r\nend");
}

TEST_F(LatexViewTest, BuildSetsTheBusyFlagAndItsEndClearsItByPath)
{
    CLatexView* view = Open("\\documentclass{article}\r\n");
    const std::string path = document.GetPathName();
    // A build the services never run: only the flag and the texts are seen.
    struct CHeldServices : CLatexServices {
        // Recording the call without ever reporting an end keeps the document busy for as long as
        // the test needs.
        void StartBuild(const std::string& built, int mode) override { starts.push_back({built, mode}); }
        std::vector<std::pair<std::string, int>> starts;
    } held;
    SetLatexServices(&held);
    view->ExecuteCommand(latexcmd::ConvertPdf);
    ASSERT_EQ(held.starts.size(), 1u);
    EXPECT_EQ(held.starts[0], std::make_pair(path, 2));
    EXPECT_TRUE(document.IsPublishing());
    EXPECT_EQ(held.statusText[1], DocGeneratingStatus);
    EXPECT_EQ(held.lastHint, DocStartedHintId);
    // Busy: the build and view commands are disabled and do nothing.
    for (const int id : {6020, 6021, 6022, 6023, 6024, 6025, 6026, 6027}) {
        platform::CmdUI ui(id);
        view->UpdateCommand(ui);
        EXPECT_FALSE(ui.IsEnabled()) << id;
    }
    view->ExecuteCommand(latexcmd::ConvertHtml);
    // The count is still 1, so the second command was turned away before it reached the services.
    EXPECT_EQ(held.starts.size(), 1u);

    // The window closes before the build ends: the flag is still cleared.
    document.RemoveView(m_view.get());
    m_view.reset();
    LatexBuildResult done;
    done.path = path;
    done.mode = 2;
    done.ok = true;
    // The call is static and gets only the result, so the document is found by done.path. That
    // path was taken from GetPathName and has to match it for the flag to be cleared.
    CLatexDoc::OnBuildFinished(done);
    EXPECT_FALSE(document.IsPublishing());
    // The recording services are local and are gone before TearDown runs, so the fixture's own
    // must be set again here.
    SetLatexServices(&services);
}

TEST_F(LatexViewTest, ViewCommandsOpenTheOutputsBesideTheDocument)
{
    struct CViewerServices : CLatexServices {
        void OpenWithViewer(const std::string& kind, const std::string& path) override { opened.push_back(kind + " " + path); }
        std::vector<std::string> opened;
    } viewers;
    SetLatexServices(&viewers);
    CLatexView* view = Open("x");
    const std::string folder = m_folder.string();
    // Neither doc.pdf nor doc.ps exists in the folder, yet both paths are handed to the viewer;
    // only the HTML command depends on which files are there.
    view->ExecuteCommand(latexcmd::ViewPdf);
    view->ExecuteCommand(latexcmd::ViewPs);
    // No HTML yet: nothing opens; then only index.html exists.
    view->ExecuteCommand(latexcmd::ViewHtml);
    std::filesystem::create_directories(m_folder / "doc");
    std::ofstream(m_folder / "doc" / "index.html") << "<html></html>";
    view->ExecuteCommand(latexcmd::ViewHtml);
    // With both pages present, the one named after the document is chosen over index.html.
    std::ofstream(m_folder / "doc" / "doc.html") << "<html></html>";
    view->ExecuteCommand(latexcmd::ViewHtml);
    // Five commands leave four entries, because the first HTML command found no page.
    EXPECT_EQ(viewers.opened, (std::vector<std::string>{"pdf " + folder + "/doc.pdf", "ps " + folder + "/doc.ps",
                                                         "html " + folder + "/doc/index.html",
                                                         "html " + folder + "/doc/doc.html"}));
    SetLatexServices(&services);
}

}  // namespace
