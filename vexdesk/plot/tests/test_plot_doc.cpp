// Plot documents: loading in the background, reloading, stopping, the
// fall-back to the result text and the question about outside changes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TempFolderTest.h"
#include "platform/tests/TestSupport.h"
#include "utils/FileUtils.h"
#include "vexdesk/plot/PlotDoc.h"
#include "vexdesk/plot/PlotServices.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/text/TextServices.h"

namespace vexdesk {
namespace {

using platform::test::ProcessUntil;

// Progress items recorded; the loader of one item can be held at its first
// report until its cancel flag is set, so a test can act while it loads.
class RecordingPlotServices : public IPlotServices {
public:
    // Keys count up from 0 in the order the loads begin, so a test can pick a load before it
    // exists: holdKey = 0 means the first one. The flag belongs to the caller and is kept as a
    // bare pointer.
    int BeginProgress(const std::string& label, std::atomic<bool>* cancel) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        labels.push_back(label);
        m_cancel[m_nextKey] = cancel;
        return m_nextKey++;
    }
    void SetProgressPos(int key, int percent) override
    {
        std::atomic<bool>* cancel = nullptr;
        {
            // The lock ends with this block. The wait below must run without it, or Cancel and the
            // reports of other items would block behind a held loader.
            std::lock_guard<std::mutex> lock(m_mutex);
            positions[key].push_back(percent);
            cancel = m_cancel[key];
        }
        // Spins until the load is told to stop. A held load that is not cancelled would wait
        // forever, so a test that sets holdKey must reload, cancel or close.
        if (key == holdKey)
            while (!cancel->load())
                std::this_thread::yield();
    }
    void EndProgress(int key) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ended.push_back(key);
    }
    int LastPosition(int key)
    {
        // Locked because a test polls this while the loader still reports. An unknown key and an
        // item without reports both give -1, and find adds no entry for the unknown one.
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = positions.find(key);
        return found == positions.end() || found->second.empty() ? -1 : found->second.back();
    }
    // What the status bar's item does when the user cancels it.
    void Cancel(int key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *m_cancel[key] = true;
    }

    std::atomic<int> holdKey{-1};
    std::vector<std::string> labels;
    std::map<int, std::vector<int>> positions;
    std::vector<int> ended;

private:
    std::mutex m_mutex;
    std::map<int, std::atomic<bool>*> m_cancel;
    int m_nextKey = 0;
};

class RecordingTextServices : public CPlainTextServices {
public:
    // Notes the call as the template's index, a space and the path, and opens nothing, so a test
    // sees the fall-back to the text as one string.
    platform::CViewBase* ShowDocument(int templateIndex, const std::string& path) override
    {
        shown.push_back(std::to_string(templateIndex) + " " + path);
        return nullptr;
    }
    std::vector<std::string> shown;
};

// Builds the text of one table: title, list of variables, column heading, rows and the row count
// after NP. X counts up from 0 while v stays 1.0, so two rows read 0.0 1.0 and 1.0 1.0. Joined
// results make a listing with several tables.
std::string Table(const std::string& title, int rows = 2)
{
    std::string text = "#  " + title + "\n\n  X ...    t [s]\n  1 ...    v\n\n       X               1\n";
    for (int i = 0; i < rows; ++i)
        text += " " + std::to_string(i) + ".0 1.0\n";
    return text + "\n      NP        " + std::to_string(rows) + "\n\n";
}

class PlotDocTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The setter returns the services in use before, which TearDown puts back. The recorders
        // are members of this fixture and must not stay installed after it.
        m_previousPlot = SetPlotServices(&plotServices);
        m_previousText = SetTextServices(&textServices);
        path = Path("run.o");
    }
    void TearDown() override
    {
        SetPlotServices(m_previousPlot);
        SetTextServices(m_previousText);
        TempFolderTest::TearDown();
    }
    // The stream is a temporary, so the file is closed by the end of the statement and a load
    // started next finds the whole text. Earlier contents are replaced.
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // As the template opens a document.
    void Open(CPlotDoc& document)
    {
        ASSERT_TRUE(document.OnOpenDocument(path));
        document.SetPathName(path);
    }
    // The result reaches the document through the event queue, so events have to be processed
    // here; merely sleeping would not end the load.
    static bool Loaded(CPlotDoc& document)
    {
        return ProcessUntil([&] { return !document.IsLoading(); });
    }
    static std::vector<std::string> Titles(const CPlotDoc& document)
    {
        std::vector<std::string> titles;
        if (const CPlots* plots = document.GetPlots())
            for (const CPlot* plot : *plots)
                titles.push_back(plot->title);
        return titles;
    }

    RecordingPlotServices plotServices;
    RecordingTextServices textServices;
    std::string path;

private:
    IPlotServices* m_previousPlot = nullptr;
    ITextServices* m_previousText = nullptr;
};

TEST_F(PlotDocTest, OpensAndLoadsInTheBackgroundWithProgress)
{
    Write(Table("A", 3000) + Table("B"));
    CPlotDoc document;
    Open(document);
    EXPECT_EQ(document.GetTitle(), "Plot: run.o");
    ASSERT_TRUE(Loaded(document));
    EXPECT_EQ(Titles(document), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(document.GetPlots()->front()->variables[1]->values.size(), 3000u);
    EXPECT_EQ(plotServices.labels, std::vector<std::string>{"Loading plot:"});
    ASSERT_FALSE(plotServices.positions[0].empty());
    EXPECT_EQ(plotServices.positions[0].back(), 100);
    EXPECT_EQ(plotServices.ended, std::vector<int>{0});
    EXPECT_EQ(document.GetFileTime(), utils::GetFileModificationTime(path));
    EXPECT_TRUE(textServices.shown.empty());
}

TEST_F(PlotDocTest, OpeningAMissingListingFails)
{
    platform::test::ScriptedBoxes boxes;
    CPlotDoc document;
    EXPECT_FALSE(document.OnOpenDocument(Path("missing.o")));
    EXPECT_FALSE(document.IsLoading());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Failed to open document:\n" + Path("missing.o")});
}

TEST_F(PlotDocTest, AListingWithoutTablesOpensAsResultText)
{
    Write("Program MORVEX started\nNumber of errors: 1, Number of warnings: 0\n");
    CPlotDoc document;
    Open(document);
    ASSERT_TRUE(Loaded(document));
    // No table means no set of plots at all, not an empty one. The listing goes to the text
    // services under the result-text template.
    EXPECT_EQ(document.GetPlots(), nullptr);
    EXPECT_EQ(textServices.shown, std::vector<std::string>{std::to_string(doctemplate::ResultText) + " " + path});
}

TEST_F(PlotDocTest, ReloadWhileLoadingDropsTheStoppedLoad)
{
    Write(Table("A"));
    // Holds the first load at its first report, so that it is certain to be running when Reload
    // stops it.
    plotServices.holdKey = 0;
    CPlotDoc document;
    Open(document);
    EXPECT_TRUE(document.IsLoading());
    Write(Table("New"));
    EXPECT_TRUE(document.Reload());
    ASSERT_TRUE(Loaded(document));
    // The stopped load's result may still be queued: it must change nothing.
    ProcessUntil([] { return false; }, 100);
    EXPECT_EQ(Titles(document), std::vector<std::string>{"New"});
    EXPECT_TRUE(textServices.shown.empty());
    // The stopped load ends its progress item as well, and does so before the second load's.
    EXPECT_EQ(plotServices.ended, (std::vector<int>{0, 1}));
}

TEST_F(PlotDocTest, TheResultOfAStoppedLoadIsDroppedEvenWhenComplete)
{
    // The first load finds no table and has posted that before the reload;
    // had it been taken, the result text would open.
    Write("no tables\n");
    CPlotDoc document;
    Open(document);
    // Waits without processing events, so the first result stays queued until after Reload. The
    // extra 50 ms give the loader time to post it after reporting 100.
    while (plotServices.LastPosition(0) != 100)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Write(Table("New"));
    document.Reload();
    ASSERT_TRUE(Loaded(document));
    ProcessUntil([] { return false; }, 100);
    EXPECT_EQ(Titles(document), std::vector<std::string>{"New"});
    EXPECT_TRUE(textServices.shown.empty());
}

TEST_F(PlotDocTest, ACancelledLoadChangesNothing)
{
    Write(Table("A"));
    CPlotDoc document;
    Open(document);
    ASSERT_TRUE(Loaded(document));
    // The same object must be there afterwards: a cancelled load leaves the plots in place instead
    // of clearing them.
    const CPlots* before = document.GetPlots();

    // Cancelled from its status-bar item.
    plotServices.holdKey = 1;
    Write(Table("New"));
    document.Reload();
    // Relies on Reload having begun item 1 by the time it returns. The held loader then sees the
    // flag and stops.
    plotServices.Cancel(1);
    ASSERT_TRUE(Loaded(document));
    EXPECT_EQ(document.GetPlots(), before);
    EXPECT_TRUE(textServices.shown.empty());
}

TEST_F(PlotDocTest, ClosingDuringALoadStopsItAndOpensNothing)
{
    Write(Table("A"));
    plotServices.holdKey = 0;
    {
        CPlotDoc document;
        Open(document);
        EXPECT_TRUE(document.IsLoading());
        // Has to set the cancel flag, as the held loader waits for nothing else.
        document.DeleteContents();
        EXPECT_FALSE(document.IsLoading());
    }
    // The document is gone by now, so a result still queued must find nothing to act on.
    ProcessUntil([] { return false; }, 100);
    EXPECT_TRUE(textServices.shown.empty());
    EXPECT_EQ(plotServices.ended, std::vector<int>{0});
}

TEST_F(PlotDocTest, ImportedPlotsFollowTheReload)
{
    Write(Table("A") + Table("B"));
    CPlotDoc document;
    Open(document);
    ASSERT_TRUE(Loaded(document));
    CPlots* first = document.GetPlots();
    // Plot A shows plot B of this listing and a plot read from another.
    auto* other = new CPlot;
    other->title = "Other";
    (*first)[0]->imported.push_back(std::make_unique<ImportedPlotRef>(false, path, 1, (*first)[1]));
    (*first)[0]->imported.push_back(std::make_unique<ImportedPlotRef>(true, Path("other.o"), 0, other));
    (*first)[0]->imported.push_back(nullptr);
    // Names that differ in case are different files here.
    (*first)[0]->imported.push_back(std::make_unique<ImportedPlotRef>(false, Path("RUN.o"), 1, nullptr));
    // Bare addresses to recognise the two references later: a reload must hand over these very
    // objects, not copies.
    const ImportedPlotRef* otherRef = (*first)[0]->imported[1].get();
    const ImportedPlotRef* caseRef = (*first)[0]->imported[3].get();
    // A view still draws the old plots.
    first->AddRef();

    document.Reload();
    ASSERT_TRUE(Loaded(document));
    CPlots* second = document.GetPlots();
    // first is still alive through the reference taken above, so its address cannot have been
    // reused and the comparison is meaningful.
    ASSERT_NE(second, first);
    EXPECT_TRUE(first->IsDeleteRequested());
    // The owned reference was moved to the new set, so other keeps a single owner and outlives the
    // old plots.
    EXPECT_EQ((*first)[0]->imported[1], nullptr);
    first->Release();
    const auto& imported = (*second)[0]->imported;
    ASSERT_EQ(imported.size(), 4u);
    EXPECT_EQ(imported[3].get(), caseRef);
    ASSERT_NE(imported[0], nullptr);
    EXPECT_FALSE(imported[0]->owned);
    // Found again by its index in the listing, 1, and pointed at the reread plot B.
    EXPECT_EQ(imported[0]->plot, (*second)[1]);
    EXPECT_EQ(imported[1].get(), otherRef);
    EXPECT_EQ(imported[1]->plot, other);
    EXPECT_EQ(imported[2], nullptr);

    // The listing now has one plot: the reference to B has nothing to show.
    Write(Table("A"));
    document.Reload();
    ASSERT_TRUE(Loaded(document));
    const auto& after = document.GetPlots()->front()->imported;
    ASSERT_EQ(after.size(), 4u);
    // Index 1 no longer exists in the listing. The slot is emptied rather than removed, so the
    // later references keep their places.
    EXPECT_EQ(after[0], nullptr);
    EXPECT_EQ(after[1].get(), otherRef);
    EXPECT_EQ(after[1]->plot->title, "Other");
}

TEST_F(PlotDocTest, ARereadPlotWithMoreVariablesKeepsTheImportedCurvesChosen)
{
    const std::string header = "#  A\n\n  X ...    t\n  1 ...    v\n";
    const std::string rows = "\n       X      1\n 0.0 1.0 2.0\n 1.0 2.0 3.0\n\n";
    Write(header + "\n       X      1\n 0.0 1.0\n 1.0 2.0\n\n");
    CPlotDoc document;
    Open(document);
    ASSERT_TRUE(Loaded(document));
    auto* other = new CPlot;
    other->title = "Other";
    for (const char* name : {"s", "b", "c"}) {
        other->variables.push_back(std::make_unique<PlotVariable>());
        other->variables.back()->name = name;
    }
    document.GetPlots()->front()->imported.push_back(
        std::make_unique<ImportedPlotRef>(true, Path("other.o"), 0, other));
    auto* view = new CPlotView(4);
    document.AddView(view);
    view->resize(400, 300);
    view->RebuildPlotBitmap();
    ASSERT_NE(view->ActiveState(), nullptr);
    // The own v and the other plot's c.
    view->ActiveState()->dependents = {1, 4};

    // The run now prints a second variable.
    Write(header + "  2 ...    w\n" + rows);
    document.Reload();
    ASSERT_TRUE(Loaded(document));
    view->RebuildPlotBitmap();
    const PlotViewState& s = *view->ActiveState();
    EXPECT_EQ(s.dependents, (std::vector<unsigned>{1, 5}));
    ASSERT_NE(s.Variable(5), nullptr);
    EXPECT_EQ(s.Variable(5)->name, "c");
    document.RemoveView(view);
    delete view;
}

TEST_F(PlotDocTest, OutsideChangesAskBeforeReloading)
{
    Write(Table("A"));
    const utils::FileTime now = std::time(nullptr);
    // Set back so that the times given to the file below differ from the one loaded.
    ASSERT_TRUE(utils::SetFileModificationTime(path, now - 1000));
    CPlotDoc document;
    Open(document);
    ASSERT_TRUE(Loaded(document));
    EXPECT_EQ(document.GetFileTime(), now - 1000);
    const std::string question =
        "File 'run.o' has been modified outside Morvex Shell. Do you want to reload it?";
    {
        platform::test::ScriptedBoxes boxes;
        document.CheckFileTime();
        EXPECT_TRUE(boxes.texts.empty()) << "unchanged";
    }
    {
        // No: asked again only after the next change, also when the file's
        // clock runs ahead of ours.
        platform::test::ScriptedBoxes boxes({utils::MessageResult::No, utils::MessageResult::No});
        // Two changes and four checks give two questions: the refused time is remembered, so the
        // second check after each change finds nothing new.
        ASSERT_TRUE(utils::SetFileModificationTime(path, now - 500));
        document.CheckFileTime();
        EXPECT_FALSE(document.IsLoading());
        document.CheckFileTime();
        ASSERT_TRUE(utils::SetFileModificationTime(path, now + 60));
        document.CheckFileTime();
        document.CheckFileTime();
        EXPECT_FALSE(document.IsLoading());
        EXPECT_EQ(boxes.texts, (std::vector<std::string>{question, question}));
    }
    {
        platform::test::ScriptedBoxes boxes({utils::MessageResult::Yes});
        Write(Table("New"));
        // Set after writing, which by itself would leave the present time. 120 s ahead also
        // differs from the 60 s refused before.
        ASSERT_TRUE(utils::SetFileModificationTime(path, std::time(nullptr) + 120));
        document.CheckFileTime();
        EXPECT_TRUE(document.IsLoading());
        ASSERT_TRUE(Loaded(document));
        EXPECT_EQ(Titles(document), std::vector<std::string>{"New"});
        EXPECT_EQ(boxes.texts, std::vector<std::string>{question});
    }
    {
        // A solver run holds the question; a missing listing never asks.
        platform::test::ScriptedBoxes boxes;
        document.HoldFileCheck();
        // The time does change here, so without the hold the next check would ask.
        ASSERT_TRUE(utils::SetFileModificationTime(path, std::time(nullptr) + 3600));
        document.CheckFileTime();
        std::filesystem::remove(path);
        document.CheckFileTime();
        EXPECT_TRUE(boxes.texts.empty());
    }
}

}  // namespace
}  // namespace vexdesk
