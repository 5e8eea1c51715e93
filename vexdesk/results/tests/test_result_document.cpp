// The result listing's document and view over the mapped file, drawn off
// screen.

#include "platform/CmdUI.h"
#include "platform/CommandTarget.h"
#include "platform/Dialog.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "utils/MessageSink.h"
#include "vexdesk/results/ResultDoc.h"
#include "vexdesk/results/ResultView.h"
#include "vexdesk/text/TextServices.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace vexdesk {
namespace {

namespace fs = std::filesystem;

// Tests the document and its views together on real files: opening, reloading, saving, stepping
// through marks, finding, copying, moving the caret, painting and printing. The fixture writes a
// listing, opens it in a document with one or more views in a shown window, and collects messages
// instead of displaying them. Tests then act through commands, key events or direct calls and
// check the state of the views, the file and the clipboard. Text points are given as column first,
// then line. Tear-down has a fixed order: message sink, window with its views, document, folder.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Holds one document, the window that owns its views, and the messages caught so far. Folder names
// contain the process id and the test name, so tests running side by side do not share files.
class ResultDocTest : public ::testing::Test {
protected:
    ResultDocTest()
        : m_folder(fs::temp_directory_path() / ("vexdesk-results-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::create_directories(m_folder);
        // The lambda captures this, which is why the destructor removes the sink before anything
        // else.
        utils::SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
            m_messages.push_back(text);
            return 1;
        });
    }
    ~ResultDocTest() override
    {
        utils::SetMessageSink({});
        // The window goes first, so that no view hears of focus half destroyed.
        m_window.reset();
        // The document goes after the window, so it still exists while the views attached to it
        // are destroyed.
        m_document.reset();
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (m_folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Opens the path and shows it in the given number of views stacked in one window. It returns
    // nothing because a fatal assertion can only be used in a void function.
    void Open(const std::string& path, int views = 1)
    {
        m_document = std::make_unique<CResultDoc>();
        ASSERT_TRUE(m_document->OnOpenDocument(path));
        m_document->SetPathName(path);
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        for (int i = 0; i < views; ++i) {
            // The window is the Qt parent and deletes the view; the pointer kept in m_views is
            // only borrowed.
            auto* view = new CResultView(m_window.get());
            layout->addWidget(view);
            m_document->AddView(view);
            // Comes after AddView, so that the view already has its document when it sets itself
            // up.
            view->OnInitialUpdate();
            m_views.push_back(view);
        }
        m_window->resize(400, 200 * views);
        m_window->show();
        // Lets the layout and the show events run, so that the views have their real size before a
        // test asks for top lines or screen lines.
        QCoreApplication::processEvents();
    }

    // Asks the first view for a command's state through the same update routing that a menu or
    // toolbar would use, without running the command.
    bool Enabled(int command)
    {
        platform::CmdUI ui(command);
        platform::CCommandTarget* const chain[] = {m_views[0]};
        platform::RouteUpdate(chain, ui);
        return ui.IsEnabled();
    }

    // The view painted into an image.
    QImage Paint()
    {
        CResultView& view = *m_views[0];
        QImage image(view.TextArea()->viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        // Draws at the current scroll position. A new QImage has undefined pixels, so colour
        // checks on the result depend on DrawLines filling the background as well as the text.
        view.DrawLines(painter, image.rect(), view.GetTopLine(), view.GetOffsetChar(), true);
        return image;
    }

    fs::path m_folder;
    std::unique_ptr<CResultDoc> m_document;
    std::unique_ptr<QWidget> m_window;
    // Valid only as long as m_window lives.
    std::vector<CResultView*> m_views;
    std::vector<std::string> m_messages;
};

TEST_F(ResultDocTest, ReloadTakesTheNewListingAndResetsTheViews)
{
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "old line " + std::to_string(i) + "\r\n";
    const std::string listing = Write("rlc.o", lines);
    Open(listing, 2);
    CResultView& view = *m_views[0];
    // Moves the caret and the scroll position away from the start, so that the reset after the
    // reload can be seen.
    view.SetCursorPos({3, 60});
    view.ScrollToLine(50);
    ASSERT_GT(view.GetTopLine(), 0);

    // The last line of a killed run has no terminator; it is still shown.
    const std::string temporary = Write("rlc.tmp", "head\r\n! failed\r\n? warned\r\n\tplain\r\n! cut");
    ASSERT_TRUE(m_document->Reload(temporary));
    // The temporary file is moved onto the document's path: it is gone afterwards, and the listing
    // holds its bytes unchanged.
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(ReadAll(listing), "head\r\n! failed\r\n? warned\r\n\tplain\r\n! cut");
    EXPECT_FALSE(m_document->IsModified());
    // Both views are checked, not just the one that was scrolled, since a reload has to reach all
    // views of the document.
    for (CResultView* each : m_views) {
        EXPECT_EQ(each->GetCursorPos(), (editkit::TextPoint{0, 0}));
        EXPECT_EQ(each->GetTopLine(), 0);
        EXPECT_EQ(each->GetLineCount(), 5);
        EXPECT_EQ(each->GetLine(4).toStdString(), "! cut");
        EXPECT_EQ(each->GetLine(3).toStdString(), "\tplain");
    }
    EXPECT_EQ(m_document->Listing().Marks().size(), 3u);
    // The widest line counts its tab to column 4.
    EXPECT_EQ(view.GetMaxWidth(), 9);

    // Without a new listing the file is read again as it is.
    Write("rlc.o", "$ again\r\n");
    ASSERT_TRUE(m_document->Reload());
    EXPECT_EQ(view.GetLine(0).toStdString(), "$ again");
    EXPECT_EQ(view.GetLineCount(), 1);
}

TEST_F(ResultDocTest, F1AndHelpOpenThePageOfResultWindows)
{
    Open(Write("run.o", "line\n"));
    std::vector<unsigned int> topics;
    // SetHelpSeam returns the seam it replaces. That one is put back below, because the lambda
    // refers to the local vector of topics.
    const platform::HelpSeam previous =
        platform::SetHelpSeam([&topics](const platform::HelpRequest& request) { topics.push_back(request.id); });
    EXPECT_TRUE(m_views[0]->ExecuteCommand(platform::cmd::Help));
    EXPECT_TRUE(m_views[0]->ExecuteCommand(platform::IDHELP));
    platform::SetHelpSeam(previous);
    // Both command ids lead to the same help topic.
    EXPECT_EQ(topics, (std::vector<unsigned int>{1109, 1109}));
}

TEST_F(ResultDocTest, ReloadAndOpenFailures)
{
    const std::string listing = Write("rlc.o", "first\r\n");
    Open(listing);
    // A temporary listing that is gone: the move throws, the file stays.
    EXPECT_THROW(m_document->Reload((m_folder / "absent.tmp").string()), std::exception);
    EXPECT_EQ(ReadAll(listing), "first\r\n");
    // An empty listing cannot be mapped; the view then shows one empty line.
    Write("rlc.o", "");
    EXPECT_FALSE(m_document->Reload());
    // The view keeps one line even with nothing loaded, so the caret still has a place to stand.
    EXPECT_EQ(m_views[0]->GetLineCount(), 1);
    EXPECT_EQ(m_views[0]->GetLine(0).toStdString(), "");
    EXPECT_FALSE(Enabled(6046));
    fs::remove(listing);
    EXPECT_FALSE(m_document->Reload());
    // Clears whatever the failed reloads may have reported, so that the count below covers only
    // the failed open.
    m_messages.clear();
    CResultDoc other;
    EXPECT_FALSE(other.OnOpenDocument(listing));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], listing + "\nThe result listing cannot be read: No such file or directory.");
    // A result document stands for a listing on disk, so an empty new one is refused.
    EXPECT_FALSE(other.OnNewDocument());
}

TEST_F(ResultDocTest, SaveAsCopiesTheListing)
{
    const std::string listing = Write("rlc.o", "! failed\r\nplain\r\n");
    Open(listing);
    const std::string copy = (m_folder / "copy.o").string();
    ASSERT_TRUE(m_document->DoSave(copy));
    // The copy is compared byte for byte, so CR LF line ends must survive.
    EXPECT_EQ(ReadAll(copy), ReadAll(listing));
    EXPECT_EQ(m_document->GetPathName(), copy);
    // After saving, the document goes by the new name and the view can still read its lines.
    EXPECT_EQ(m_views[0]->GetLine(1).toStdString(), "plain");
    // Saving onto its own file leaves the file as the solver wrote it.
    ASSERT_TRUE(m_document->DoSave(copy));
    // Source and target are the same file here. Emptying the target before copying would destroy
    // the very bytes to be copied.
    EXPECT_EQ(ReadAll(copy), "! failed\r\nplain\r\n");
    // A target that cannot be written: the document keeps its name.
    EXPECT_FALSE(m_document->DoSave((m_folder / "absent" / "x.o").string()));
    // The parent folder of the target does not exist, so the save fails before the name is
    // changed.
    EXPECT_EQ(m_document->GetPathName(), copy);
}

TEST_F(ResultDocTest, ErrorCommandsStepThroughTheMarks)
{
    Open(Write("marks.o", "! first line is never marked\nplain\n! one\n? two\nplain\n! three\n"));
    CResultView& view = *m_views[0];
    // Opening a listing selects no mark by itself.
    EXPECT_EQ(view.GetCurrentError(), -1);
    // Prior from none selects mark 0, again mark 2; next from mark 2 mark 0.
    const struct {
        int command;
        int mark;
        int line;
    } steps[] = {{6051, 0, 2}, {6051, 2, 5}, {6046, 0, 2}, {6046, 1, 3}, {6048, 0, 2}, {6047, 1, 3}};
    // Each step starts from the mark the step before it left, so the order of the rows matters.
    // Going back from mark 0 wraps to mark 2, and going forward from mark 2 wraps to mark 0.
    for (const auto& step : steps) {
        EXPECT_TRUE(Enabled(step.command)) << step.command;
        ASSERT_TRUE(view.ExecuteCommand(step.command)) << step.command;
        EXPECT_EQ(view.GetCurrentError(), step.mark) << step.command;
        EXPECT_EQ(view.GetCursorPos(), (editkit::TextPoint{0, step.line})) << step.command;
    }
    // The current mark's line is drawn on the warning colour, others grey.
    const QImage image = Paint();
    const int row = 3 * view.GetLineHeight() + view.GetLineHeight() / 2;
    EXPECT_EQ(image.pixelColor(image.width() - 2, row), view.GetColor(14));
    EXPECT_EQ(image.pixelColor(image.width() - 2, row - view.GetLineHeight()), QColor(232, 232, 232));

    m_document->ResetCurrentAnalysis();
    // The current mark was 1, so this shows that the reset goes back to the first mark and takes
    // the caret with it.
    EXPECT_EQ(view.GetCurrentError(), 0);
    EXPECT_EQ(view.GetCursorPos(), (editkit::TextPoint{0, 2}));

    // Without marks: no current mark, the commands disabled, nothing marked.
    Write("marks.o", "plain\n !not\n");
    ASSERT_TRUE(m_document->Reload());
    m_document->ResetCurrentAnalysis();
    // The '!' in the new listing follows a blank and is therefore no mark.
    EXPECT_EQ(view.GetCurrentError(), -1);
    for (const int command : {6046, 6051, 6047, 6048, 6209})
        EXPECT_FALSE(Enabled(command)) << command;
    // The problem text, its diagram and the plot of the listing are always at hand.
    EXPECT_TRUE(Enabled(6207));
    EXPECT_TRUE(Enabled(6206));
    EXPECT_TRUE(Enabled(6210));
}

// Records the documents a view asks to show.
class CShownDocuments : public CPlainTextServices {
public:
    // Installs itself as the text services and remembers the ones it replaces; the destructor puts
    // them back. Objects of this class must therefore be destroyed in the reverse order of their
    // creation.
    CShownDocuments() : m_previous(SetTextServices(this)) {}
    ~CShownDocuments() override { SetTextServices(m_previous); }
    platform::CViewBase* ShowDocument(int templateIndex, const std::string& path) override
    {
        shown.emplace_back(templateIndex, path);
        // No view is opened; the request has only been recorded.
        return nullptr;
    }
    std::vector<std::pair<int, std::string>> shown;

private:
    ITextServices* m_previous;
};

TEST_F(ResultDocTest, DiagramCommandOpensTheProblemsDiagramOrTellsItIsMissing)
{
    Open(Write("drawn.o", "plain\n"));
    CShownDocuments services;
    // The diagram is looked for beside the listing, under the same name with the extension .dia.
    const std::string diagram = (m_folder / "drawn.dia").string();
    ASSERT_TRUE(m_views[0]->ExecuteCommand(6206));
    // The command counts as handled even though the file is missing: the user gets a message, and
    // no document is requested.
    EXPECT_TRUE(services.shown.empty());
    EXPECT_EQ(m_messages, std::vector<std::string>{"Failed to open document:\n" + diagram + "\nNo such file or directory"});
    Write("drawn.dia", "title \"drawn\"\n");
    ASSERT_TRUE(m_views[0]->ExecuteCommand(6206));
    EXPECT_EQ(services.shown, (std::vector<std::pair<int, std::string>>{{doctemplate::Diagram, diagram}}));
    // Still the one message from the first attempt, so the second opened without a complaint.
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(ResultDocTest, CopySelectionAndFind)
{
    Open(Write("copy.o", "Alpha\tbeta\r\nsecond beta line\r\n\r\n\xc3\xa4 beta last"));
    CResultView& view = *m_views[0];
    EXPECT_FALSE(Enabled(platform::cmd::EditCopy));
    view.SetSelection({6, 0}, {6, 1});
    EXPECT_TRUE(Enabled(platform::cmd::EditCopy));
    ASSERT_TRUE(view.ExecuteCommand(platform::cmd::EditCopy));
    // The file has CR LF, but copied text joins its lines with LF.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "beta\nsecond");
    view.OnEditSelectAll();
    view.OnEditCopy();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "Alpha\tbeta\nsecond beta line\n\n\xc3\xa4 beta last");

    // Find goes from the caret and wraps; columns count characters, not bytes.
    view.SetCursorPos({0, 0});
    // Without options the case is ignored, so "BETA" finds "beta". The match becomes the
    // selection, from column 6 to the excluded column 10.
    ASSERT_TRUE(view.FindText("BETA", {}));
    EXPECT_EQ(view.GetSelection(), std::make_pair(editkit::TextPoint{6, 0}, editkit::TextPoint{10, 0}));
    ASSERT_TRUE(view.OnEditRepeat());
    EXPECT_EQ(view.GetSelection().first, (editkit::TextPoint{7, 1}));
    ASSERT_TRUE(view.OnEditRepeat());
    // The "ä" is two bytes but one character, so the match starts at column 2; counted in bytes it
    // would be 3.
    EXPECT_EQ(view.GetSelection().first, (editkit::TextPoint{2, 3}));
    ASSERT_TRUE(view.OnEditRepeat());
    // Past the last match the search wraps to the first one.
    EXPECT_EQ(view.GetSelection().first, (editkit::TextPoint{6, 0}));
    ASSERT_TRUE(view.OnEditRepeat(true));
    // The argument true reverses the direction, and from the first match that wraps back to the
    // last.
    EXPECT_EQ(view.GetSelection().first, (editkit::TextPoint{2, 3}));
    EXPECT_FALSE(view.FindText("BETA", {true, false, false}));
    // A repeat keeps the last needle and its options, here match case, so it fails as well.
    EXPECT_FALSE(view.OnEditRepeat());
    EXPECT_EQ(m_messages.back(), "Cannot find the string 'BETA'.");
}

TEST_F(ResultDocTest, KeysMoveTheCaretAndExtendTheSelection)
{
    Open(Write("keys.o", "0123456789\nab\n\tx\n0123456789\n"));
    CResultView& view = *m_views[0];
    QWidget* area = view.TextArea();
    // sendEvent delivers the key at once and does not take ownership, so the event can live on the
    // stack and the result can be checked right after the call.
    const auto press = [area](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(area, &event);
    };
    view.SetCursorPos({6, 0});
    // Down keeps display column 6 across a short line and a tab.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        editkit::TextPoint caret;
    } steps[] = {
        {Qt::Key_Down, Qt::NoModifier, {2, 1}},  {Qt::Key_Down, Qt::NoModifier, {2, 2}},
        {Qt::Key_Down, Qt::NoModifier, {6, 3}},  {Qt::Key_Left, Qt::NoModifier, {5, 3}},
        {Qt::Key_Up, Qt::NoModifier, {2, 2}},    {Qt::Key_End, Qt::NoModifier, {2, 2}},
        {Qt::Key_Right, Qt::NoModifier, {0, 3}}, {Qt::Key_Home, Qt::ControlModifier, {0, 0}},
        {Qt::Key_End, Qt::ShiftModifier, {10, 0}},
    };
    // The presses build on one another. Column 6 lies past the end of "ab" and of the tab line,
    // whose tab and "x" reach only column 5, so the caret stops at character 2 in both, yet
    // returns to 6 on the long line. Right at a line's end goes on to the start of the next line.
    for (const auto& step : steps) {
        press(step.key, step.modifiers);
        EXPECT_EQ(view.GetCursorPos(), step.caret) << step.key;
    }
    // Shift with End extended the selection from the caret at the start of the line to its end.
    EXPECT_EQ(view.GetText(view.GetSelection().first, view.GetSelection().second).toStdString(), "0123456789");
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "0123456789");
    press(Qt::Key_A, Qt::ControlModifier);
    // The last line is number 3; the final LF opens no further line.
    EXPECT_EQ(view.GetSelection().second, (editkit::TextPoint{10, 3}));
}

TEST_F(ResultDocTest, LineCacheStaysNearTheViewport)
{
    std::string lines;
    for (int i = 0; i < 20000; ++i)
        lines += "row " + std::to_string(i) + "\n";
    Open(Write("long.o", lines));
    CResultView& view = *m_views[0];
    const int screen = view.GetScreenLines();
    std::size_t most = 0;
    // Goes through the whole listing one screen at a time. repaint draws at once, unlike update,
    // so each position really loads its lines before the cache is measured.
    for (int top = 0; top < 20000; top += screen) {
        view.ScrollToLine(top);
        view.TextArea()->viewport()->repaint();
        most = std::max(most, view.CachedLineCount());
    }
    // The last scroll target is limited so that the final line sits at the bottom of the screen.
    EXPECT_EQ(view.GetTopLine(), 20000 - screen);
    // The bound depends on the screen height and not on the 20000 lines, so a cache that kept all
    // the lines it had drawn would fail here.
    EXPECT_LE(most, static_cast<std::size_t>(6 * screen + 4));
    EXPECT_EQ(view.GetLine(19999).toStdString(), "row 19999");
}

TEST_F(ResultDocTest, AListingCutShortWhileTheViewPaintsIsReadAgain)
{
    std::string lines;
    for (int i = 0; i < 5000; ++i)
        lines += "line " + std::to_string(i) + " of a listing that another program will cut\n";
    const std::string path = Write("cut.o", lines);
    Open(path);
    CResultView& view = *m_views[0];
    view.ScrollToLine(4900);
    view.TextArea()->viewport()->repaint();
    ASSERT_EQ(view.GetLine(4900).left(9).toStdString(), "line 4900");

    // Cut in place (no new file): pages past the end now fault on reading.
    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    // Lines still in the cache could be painted without touching the file, and the cut would go
    // unnoticed.
    view.ClearLineCache();
    view.TextArea()->viewport()->repaint();
    // Gives a reload that was put off until after the painting its chance to run.
    QCoreApplication::processEvents();
    // The document read the file as it is now; nothing was lost but the cut.
    EXPECT_EQ(m_document->Listing().LineCount(), 2);
    EXPECT_EQ(view.GetLineCount(), 2);
    EXPECT_EQ(view.GetLine(1).toStdString(), "line 1 of a listing that another program will cut");
    EXPECT_EQ(view.GetTopLine(), 0);
    EXPECT_EQ(view.GetLine(0).toStdString(), "line 0 of a listing that another program will cut");
}

TEST_F(ResultDocTest, PrintsEveryLineOnPages)
{
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += "printed line " + std::to_string(i) + "\n";
    Open(Write("print.o", lines));
    CResultView& view = *m_views[0];
    QPrinter printer;
    // Printing to a PDF file needs no printer on the machine.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = (m_folder / "print.pdf").string();
    printer.setOutputFileName(QString::fromStdString(pdf));
    const int perPage = view.LinesPerPage(printer);
    ASSERT_GT(perPage, 10);
    // Integer division that rounds up, so a partly filled last page counts: with 70 lines a page,
    // 369 / 70 gives 5 pages for 300 lines.
    EXPECT_EQ(view.PageCount(printer), (300 + perPage - 1) / perPage);
    view.Print(printer);
    // Shows only that something substantial was written; the content of the pages is not examined.
    EXPECT_GT(fs::file_size(pdf), 1000u);
}

TEST_F(ResultDocTest, ViewColours)
{
    Open(Write("c.o", "#\r\n"));
    CResultView& view = *m_views[0];
    const struct {
        int index;
        QColor colour;
    } colours[] = {
        {0, QColor(232, 232, 232)}, {12, QColor(255, 0, 0)}, {13, QColor(Qt::white)}, {14, QColor(0, 128, 0)},
        {15, QColor(Qt::white)},    {20, QColor(0, 0, 255)}, {2, view.palette().color(QPalette::Text)},
    };
    // The text colour, index 2, follows the widget's palette; the other colours checked here are
    // fixed values.
    for (const auto& row : colours)
        EXPECT_EQ(view.GetColor(row.index), row.colour) << row.index;
    EXPECT_EQ(view.ViewKind(), 3);
}

}  // namespace
}  // namespace vexdesk
