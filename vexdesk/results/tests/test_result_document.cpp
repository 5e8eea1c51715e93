// The result listing's document and view, drawn off screen.

#include "vexdesk/results/ResultDoc.h"
#include "vexdesk/results/ResultView.h"
#include "utils/MessageSink.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextLayout>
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

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ResultDocTest : public ::testing::Test {
protected:
    ResultDocTest()
        : m_folder(fs::temp_directory_path() / ("vexdesk-results-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::create_directories(m_folder);
    }
    ~ResultDocTest() override
    {
        // The window goes first, so that no view hears of focus half destroyed.
        m_window.reset();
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

    void Open(const std::string& path, int views = 1)
    {
        m_document = std::make_unique<CResultDoc>();
        ASSERT_TRUE(m_document->OnOpenDocument(path));
        m_document->SetPathName(path);
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        for (int i = 0; i < views; ++i) {
            auto* view = new CResultView(m_window.get());
            layout->addWidget(view);
            m_document->AddView(view);
            view->OnInitialUpdate();
            m_views.push_back(view);
        }
        m_window->resize(400, 200 * views);
        m_window->show();
        QCoreApplication::processEvents();
    }

    // Colour runs of a line as (start, length, RGB) after the view coloured it.
    std::vector<std::vector<int>> Runs(int line) const
    {
        const QTextBlock block = m_document->GetBuffer().GetDocument()->findBlockByNumber(line);
        std::vector<std::vector<int>> runs;
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            runs.push_back({range.start, range.length,
                            static_cast<int>(range.format.foreground().color().rgb() & 0xFFFFFF)});
        return runs;
    }

    fs::path m_folder;
    std::unique_ptr<CResultDoc> m_document;
    std::unique_ptr<QWidget> m_window;
    std::vector<CResultView*> m_views;
};

TEST_F(ResultDocTest, ReloadTakesTheNewListingAndResetsTheViews)
{
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "old line " + std::to_string(i) + "\r\n";
    const std::string listing = Write("rlc.o", lines);
    Open(listing, 2);
    CResultView& view = *m_views[0];
    view.SetCursorPos({3, 60});
    view.ScrollToLine(50);
    view.SetCurrentEntry(-1);

    const std::string temporary = Write("rlc.tmp", "! failed\r\n? warned\r\n# head\r\nplain\r\n");
    ASSERT_TRUE(m_document->Reload(temporary));
    QCoreApplication::processEvents();
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(ReadAll(listing), "! failed\r\n? warned\r\n# head\r\nplain\r\n");
    EXPECT_EQ(m_document->GetBuffer().GetLine(0).toStdString(), "! failed");
    EXPECT_TRUE(m_document->GetBuffer().GetReadOnly());
    for (CResultView* each : m_views) {
        EXPECT_EQ(each->GetCursorPos(), (editkit::TextPoint{0, 0}));
        EXPECT_EQ(each->GetTopLine(), 0);
        EXPECT_EQ(each->GetCurrentEntry(), 0);
        EXPECT_TRUE(each->GetEditor()->isReadOnly());
    }
    // The new lines are coloured by their first character.
    EXPECT_EQ(Runs(0), (std::vector<std::vector<int>>{{0, 8, 0xFF0000}}));
    EXPECT_EQ(Runs(1), (std::vector<std::vector<int>>{{0, 8, 0x008000}}));
    EXPECT_EQ(Runs(2), (std::vector<std::vector<int>>{{0, 1, 0xE8E8E8}, {1, 5, 0x0000FF}}));
    EXPECT_TRUE(Runs(3).empty());

    // Without a new listing the file is read again as it is.
    Write("rlc.o", "$ again\r\n");
    ASSERT_TRUE(m_document->Reload());
    EXPECT_EQ(m_document->GetBuffer().GetLine(0).toStdString(), "$ again");
}

TEST_F(ResultDocTest, ReloadFailures)
{
    const std::string listing = Write("rlc.o", "first\r\n");
    Open(listing);
    // A temporary listing that is gone: the move throws, the text stays.
    EXPECT_THROW(m_document->Reload((m_folder / "absent.tmp").string()), std::exception);
    EXPECT_EQ(m_document->GetBuffer().GetLine(0).toStdString(), "first");
    fs::remove(listing);
    EXPECT_FALSE(m_document->Reload());
    EXPECT_FALSE(m_document->OnOpenDocument(listing));
}

TEST_F(ResultDocTest, SaveAsCopiesTheListing)
{
    const std::string listing = Write("rlc.o", "! failed\r\nplain\r\n");
    Open(listing);
    const std::string copy = (m_folder / "copy.o").string();
    ASSERT_TRUE(m_document->DoSave(copy));
    EXPECT_EQ(ReadAll(copy), ReadAll(listing));
    EXPECT_EQ(m_document->GetPathName(), copy);
    // Saving onto its own file leaves the file as the solver wrote it.
    ASSERT_TRUE(m_document->DoSave(copy));
    EXPECT_EQ(ReadAll(copy), "! failed\r\nplain\r\n");
    // A target that cannot be written: the document keeps its name.
    utils::SetMessageSink([](const std::string&, unsigned int, unsigned int) { return 1; });
    EXPECT_FALSE(m_document->DoSave((m_folder / "absent" / "x.o").string()));
    utils::SetMessageSink({});
    EXPECT_EQ(m_document->GetPathName(), copy);
}

TEST_F(ResultDocTest, ResetCurrentAnalysisScrollsEveryViewToTheTop)
{
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    Open(Write("long.o", lines), 2);
    for (CResultView* view : m_views) {
        view->ScrollToLine(120);
        view->SetCurrentEntry(-1);
        ASSERT_GT(view->GetTopLine(), 0);
    }
    m_document->ResetCurrentAnalysis();
    for (CResultView* view : m_views) {
        EXPECT_EQ(view->GetTopLine(), 0);
        EXPECT_EQ(view->GetCurrentEntry(), 0);
        EXPECT_TRUE(view->IsValidEntry(0));
        EXPECT_FALSE(view->IsValidEntry(1));
    }

    // An empty listing has no analysis to make current.
    Write("long.o", "");
    m_document->Reload();
    m_document->ResetCurrentAnalysis();
    EXPECT_EQ(m_views[0]->GetCurrentEntry(), -1);
    EXPECT_FALSE(m_views[0]->IsValidEntry(0));
}

TEST_F(ResultDocTest, ViewColours)
{
    Open(Write("c.o", "#\r\n !not\r\n?\r\n\r\n"));
    CResultView& view = *m_views[0];
    const struct {
        int index;
        QColor colour;
    } colours[] = {
        {0, QColor(232, 232, 232)}, {12, QColor(255, 0, 0)}, {14, QColor(0, 128, 0)}, {20, QColor(0, 0, 255)},
        {2, view.palette().color(QPalette::Text)},
    };
    for (const auto& row : colours)
        EXPECT_EQ(view.GetColor(row.index), row.colour) << row.index;

    const struct {
        int line;
        std::vector<editkit::ColourBlock> blocks;
    } lines[] = {
        {0, {{0, 0}, {1, 20}}},
        {1, {}},
        {2, {{0, 14}}},
        {3, {}},
    };
    for (const auto& row : lines) {
        editkit::CColourBlocks blocks;
        EXPECT_EQ(view.ParseLine(7u, row.line, &blocks), 7u);
        EXPECT_EQ(blocks.Blocks(), row.blocks) << row.line;
    }
    EXPECT_EQ(view.ViewKind(), 3);
}

}  // namespace
}  // namespace vexdesk
