/*
 * Drives the real window of folder tree and file list over a temporary data folder, with fakes in
 * place of viewers, solver, message boxes and help. The fixture registers the fakes, builds
 * document and view, fills the tree and waits for the first scan. The tests then send command
 * numbers to the view, as a menu would, and look at the rows, the disk and the calls the fakes
 * recorded. After anything that starts a scan, Idle must run before the rows are checked.
 */
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/files/FileListServices.h"
#include "vexdesk/files/FileListView.h"

#include "TempFolderTest.h"
#include "platform/Application.h"
#include "platform/Dialog.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "utils/MessageSink.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/text/TextSubsystem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace vexdesk::files {
namespace {

namespace fs = std::filesystem;

// The folders are plain fields, so a test can change one while the window is open. Viewer calls
// are recorded as kind and path, and nothing is started.
class FakeServices : public IFileListServices {
public:
    std::string GetDataFolder() override { return data; }
    std::vector<std::string> GetModelFolders() override { return models; }
    std::string GetPrivateFolder() override { return privateFolder; }
    void OpenWithViewer(const std::string& kind, const std::string& path) override
    {
        viewed.push_back(kind + " " + path);
    }

    std::string data;
    std::vector<std::string> models;
    std::string privateFolder;
    std::vector<std::string> viewed;
};

// Records what would be shown or run, in call order. Solver and tool share one list, so a test can
// see which came first.
class RecordingTextServices : public CPlainTextServices {
public:
    platform::CViewBase* ShowDocument(int templateIndex, const std::string& path) override
    {
        shown.push_back(std::to_string(templateIndex) + " " + path);
        return nullptr;
    }
    void RunSolver(const std::string& problem, unsigned flags) override
    {
        started.push_back("solve " + problem + " " + std::to_string(flags));
    }
    void RunJavaTool(const std::string& archive, const std::vector<std::string>& arguments) override
    {
        std::string line = archive;
        for (const std::string& argument : arguments)
            line += " " + argument;
        started.push_back(line);
    }
    std::vector<std::string> shown;
    std::vector<std::string> started;
};

class FileListWindow : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // One problem that parses and one with an empty resistor value, which must get the error
        // image.
        Write("data/rc.prb", "*:RC filter\n*SYSTEM;\nR1 in, out = 1k;\nC1 out = 1u;\n*END;\n");
        Write("data/bad.prb", "*:Broken\n*SYSTEM;\nR1 in out = ;\n*END;\n");
        // The folders prepare the tree test: one that is not empty, one that is, and two that take
        // the first names for a new folder.
        Write("data/full/keep.txt", "");
        fs::create_directories(Path("data/empty"));
        fs::create_directories(Path("data/NewFolder"));
        fs::create_directories(Path("data/NewFolder2"));
        fs::create_directories(Path("private"));
        fs::permissions(Path("private"), fs::perms::owner_all, fs::perm_options::replace);
        services.data = Path("data");
        services.privateFolder = Path("private");
        // Both services must be in place before the view is created, because filling it asks for
        // the data folder and parses the files.
        SetFileListServices(&services);
        textServices.caches = &text.Caches();
        SetTextServices(&textServices);
        // Messages are collected and answered at once with the current answer, so no box waits for
        // a user.
        previousSink = utils::SetMessageSink([this](const std::string& message, unsigned int, unsigned int) {
            messages.push_back(message);
            return answer;
        });
        document.OnOpenDocument(ListOfProblems);
        document.SetPathName(ListOfProblems);
        view = new CFileListView();
        document.AddView(view);
        view->OnInitialUpdate();
        view->resize(900, 300);
        view->show();
        view->FillFolderTree();
        Idle();
    }
    void TearDown() override
    {
        // The view leaves the document before it is deleted. Sink and services are withdrawn last,
        // while the fixture members they refer to still exist.
        document.RemoveView(view);
        delete view;
        utils::SetMessageSink(previousSink);
        SetTextServices(nullptr);
        SetFileListServices(nullptr);
        TempFolderTest::TearDown();
    }
    void Write(const std::string& name, const std::string& content)
    {
        fs::create_directories(fs::path(Path(name)).parent_path());
        std::ofstream(Path(name)) << content;
    }
    void Idle()
    {
        // Bounded, so a scan that never ends fails instead of hanging; the
        // bound is generous for a busy machine.
        QElapsedTimer clock;
        clock.start();
        // Runs at least once, so that a scan not yet started gets its events, then for up to 60
        // seconds while the list is scanning.
        for (int i = 0; i == 0 || (view->List().IsScanning() && clock.elapsed() < 60000); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        QCoreApplication::processEvents();
        ASSERT_FALSE(view->List().IsScanning());
    }
    // Looks among the direct children of the root only and gives null when the name is absent.
    // Call it again after a change to the tree instead of keeping an old item.
    QTreeWidgetItem* Child(const std::string& name)
    {
        QTreeWidgetItem* root = view->Tree().topLevelItem(0);
        root->setExpanded(true);
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0).toStdString() == name)
                return root->child(i);
        return nullptr;
    }

    FakeServices services;
    RecordingTextServices textServices;
    CTextSubsystem text{platform::CApplication::Instance()->DocManager(), [] { return std::vector<std::string>{}; }};
    utils::MessageSink previousSink;
    std::vector<std::string> messages;
    int answer = utils::MessageResult::Yes;
    CFileListDoc document;
    CFileListView* view = nullptr;
};

TEST_F(FileListWindow, ListsTheDataFolderWithWhatTheParserSays)
{
    CFileListPane& list = view->List();
    EXPECT_EQ(list.Folder(), Path("data"));
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), "bad");
    EXPECT_EQ(list.GetItemText(1, 0), "rc");
    EXPECT_EQ(list.GetItemImage(0), image::Errors);
    EXPECT_EQ(list.GetItemImage(1), image::Clean);
    EXPECT_EQ(list.GetItemText(1, list.ColumnIndex(column::Title)), "RC filter");
    EXPECT_EQ(list.ColumnCount(), 7);
    view->grab();  // paints once

    // Nothing selected: the row commands do nothing, the export still works.
    view->OnListCommand(6207);
    EXPECT_TRUE(textServices.shown.empty());
    // The export needs no selection, so it alone reaches the viewer here.
    view->OnListCommand(6056);
    ASSERT_EQ(services.viewed.size(), 1u);
    EXPECT_EQ(services.viewed[0], "html " + Path("private/list.html"));

    // Row 1 is rc, as "bad" sorts before it.
    list.SelectRow(1);
    view->OnListCommand(6207);
    view->OnListCommand(6027);
    // A single entry also confirms that the same command did nothing while no row was selected.
    ASSERT_EQ(textServices.shown.size(), 1u);
    EXPECT_EQ(textServices.shown[0], "0 " + Path("data/rc.prb"));
    EXPECT_EQ(services.viewed.back(), "ps " + Path("data/rc.ps"));

    // A double click on the "Animation" column animates: a problem never
    // solved is solved first, to the end; one with its listing is not.
    list.onDoubleClick(list.ColumnIndex(column::Animation), false);
    ASSERT_EQ(textServices.started.size(), 2u);
    // The animation reads what the solver produces, so the solver has to be started first and with
    // the flag that makes it finish before the tool starts.
    EXPECT_EQ(textServices.started[0], "solve " + Path("data/rc.prb") + " " + std::to_string(textrun::Synchronous));
    EXPECT_EQ(textServices.started[1], "kbtAnim.jar " + Path("data/rc.anim"));
    // The presence of the listing marks the problem as solved: the next double click adds one
    // entry instead of two.
    Write("data/rc.o", "listing\n");
    list.onDoubleClick(list.ColumnIndex(column::Animation), false);
    ASSERT_EQ(textServices.started.size(), 3u);
    EXPECT_EQ(textServices.started[2], "kbtAnim.jar " + Path("data/rc.anim"));

    // Without a private folder nothing is written and no viewer starts.
    services.privateFolder.clear();
    view->OnListCommand(6056);
    // Still the two earlier calls, html and ps; the user gets a message instead.
    EXPECT_EQ(services.viewed.size(), 2u);
    ASSERT_EQ(messages.size(), 1u);
}

TEST_F(FileListWindow, FoldersAreManagedInTheTree)
{
    CFolderTreePane& tree = view->Tree();
    // The root folder is a setting: it is not renamed here.
    tree.setCurrentItem(tree.topLevelItem(0));
    view->OnTreeCommand(6061);
    ASSERT_EQ(messages.size(), 1u);
    // The comparison covers the first 41 characters, which is exactly this sentence; the rest of
    // the message is left open.
    EXPECT_EQ(messages[0].substr(0, 41), "Cannot change the name of the root folder");

    // A new folder takes the first free name.
    view->OnTreeCommand(6058);
    EXPECT_TRUE(fs::is_directory(Path("data/NewFolder3")));
    ASSERT_NE(tree.currentItem(), nullptr);
    EXPECT_EQ(tree.currentItem()->text(0), "NewFolder3");
    // Creating the folder leaves its name open for editing; the editor is closed so that the
    // renames below start afresh.
    tree.closePersistentEditor(tree.currentItem());

    // Renames: refused names keep the old one, a free name moves the folder.
    struct Case {
        std::string name;
        bool moved;
    } cases[] = {{"..", false}, {"a/b", false}, {"full", false}, {"", false}, {"NewFolder3", false}, {"fresh", true}};
    for (const Case& c : cases) {
        // Looking the item up by name on each pass also proves that a refused name was put back,
        // both on disk and in the tree.
        QTreeWidgetItem* item = Child(fs::exists(Path("data/fresh")) ? "fresh" : "NewFolder3");
        ASSERT_NE(item, nullptr) << c.name;
        tree.setCurrentItem(item);
        view->OnTreeCommand(6061);
        // Setting the text is what finishing the edit would do: the tree reacts by moving the
        // folder or restoring the old name.
        item->setText(0, QString::fromStdString(c.name));
        EXPECT_EQ(fs::is_directory(Path("data/fresh")), c.moved) << c.name;
        EXPECT_EQ(item->text(0).toStdString(), c.moved ? "fresh" : "NewFolder3") << c.name;
    }

    // A folder holding a file stays; an empty one goes.
    const std::size_t before = messages.size();
    tree.setCurrentItem(Child("full"));
    view->OnTreeCommand(6054);
    EXPECT_EQ(messages.size(), before + 1);
    EXPECT_NE(Child("full"), nullptr);
    tree.setCurrentItem(Child("empty"));
    view->OnTreeCommand(6054);
    EXPECT_EQ(Child("empty"), nullptr);
    EXPECT_FALSE(fs::exists(Path("data/empty")));

    // A folder made outside appears after a refresh; selecting it lists it.
    fs::create_directories(Path("data/outside"));
    Write("data/outside/one.prb", "*:One\n*SYSTEM;\n*END;\n");
    view->OnTreeCommand(6060);
    ASSERT_NE(Child("outside"), nullptr);
    // Selecting a folder is enough to start its scan, so the wait comes before the rows are read.
    tree.setCurrentItem(Child("outside"));
    Idle();
    EXPECT_EQ(view->List().Folder(), Path("data/outside"));
    EXPECT_EQ(view->List().GetItemCount(), 1);
}

TEST_F(FileListWindow, DeleteAsksAndTakesTheModelsFiles)
{
    Write("data/rc.lay", "");
    Write("data/rc2.prb", "*:Second\n*SYSTEM;\n*END;\n");
    // The files were written behind the list's back. After this refresh the rows are bad, rc and
    // rc2, which makes row 1 the one to delete.
    view->OnListCommand(6060);
    Idle();
    view->List().SelectRow(1);
    // With No nothing may be removed; the row stays selected, so the second attempt needs no new
    // selection.
    answer = utils::MessageResult::No;
    view->OnListCommand(6235);
    EXPECT_TRUE(fs::exists(Path("data/rc.prb")));
    answer = utils::MessageResult::Yes;
    view->OnListCommand(6235);
    Idle();
    EXPECT_FALSE(fs::exists(Path("data/rc.prb")));
    EXPECT_FALSE(fs::exists(Path("data/rc.lay")));
    // rc2 begins with the same letters but is a different model. It moves up to row 1 once rc is
    // gone.
    EXPECT_TRUE(fs::exists(Path("data/rc2.prb")));
    ASSERT_EQ(view->List().GetItemCount(), 2);
    EXPECT_EQ(view->List().GetItemText(1, 0), "rc2");
}

TEST_F(FileListWindow, F1AndHelpOpenThePageOfTheFolderLists)
{
    std::vector<unsigned int> topics;
    // Requests are recorded instead of opening a page. The recorder refers to a local vector, so
    // the previous one is put back before that vector goes.
    const platform::HelpSeam previous =
        platform::SetHelpSeam([&topics](const platform::HelpRequest& request) { topics.push_back(request.id); });
    // F1 in either pane, and the Help command the panes answer.
    EXPECT_TRUE(view->ExecuteCommand(platform::cmd::Help));
    EXPECT_TRUE(view->ExecuteCommand(platform::IDHELP));
    platform::SetHelpSeam(previous);
    // Both commands have to ask for the same page, once each.
    EXPECT_EQ(topics, (std::vector<unsigned int>{1114, 1114}));
}

}  // namespace
}  // namespace vexdesk::files
