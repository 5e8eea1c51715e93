/*
 * Exercises the platform layer against a real Qt event loop: calls handed to the UI thread, file
 * dialog filtering, menus, window text, the clipboard, message boxes, tickers and the replaceable
 * dialog and help hooks. Queued work runs only while a test processes events, so the order of
 * posting, pumping and checking matters throughout. The clipboard, the message sink and both hooks
 * outlive a single test. The tests that replace the sink or a hook therefore put it back or clear
 * it at their end, while the clipboard tests set their own contents before reading.
 */
#include "platform/Application.h"
#include "platform/GuiServices.h"
#include "platform/QtTicker.h"
#include "platform/Seams.h"
#include "platform/UiCall.h"
#include "utils/MessageSink.h"
#include "platform/tests/TestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <memory>
#include <thread>

namespace {

using namespace platform;

// Tracks the life of a captured string through a weak pointer, once with a receiver that lives and
// once with one deleted while the call is still queued. In both cases the call's captures must be
// gone after the events are sent, but only the living receiver may see the text.
TEST(UiCall, PostedValuesReachTheReceiverOrAreFreedWithTheCall)
{
    for (const bool receiverLives : {true, false}) {
        auto* receiver = new QObject;
        std::weak_ptr<std::string> watch;
        std::string received;
        {
            auto text = std::make_shared<std::string>("All open files have been automatically saved");
            watch = text;
            // The thread's copy of the pointer dies with the thread and the local one at the end
            // of the block, so after both the queued call is the only owner left.
            std::thread worker([receiver, text, &received] {
                PostToUi(receiver, [text, &received] { received = *text; });
            });
            worker.join();
        }
        EXPECT_FALSE(watch.expired()) << "the queued call holds the text";
        // Deleting the receiver before any event is sent makes Qt drop the events posted to it, so
        // the call is destroyed without running and received stays empty.
        if (!receiverLives)
            delete receiver;
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(watch.expired()) << receiverLives;
        EXPECT_EQ(received.empty(), !receiverLives);
        if (receiverLives)
            delete receiver;
    }
    // Without a receiver the call is refused and the result is false.
    EXPECT_FALSE(PostToUi(nullptr, [] {}));
}

// Checks that a send from another thread returns only after the handler has run, and that a send
// from the receiver's own thread needs no event loop.
TEST(UiCall, SendWaitsUntilTheHandlerRan)
{
    QObject receiver;
    std::atomic<bool> returned = false;
    int value = 0;
    std::thread worker([&] {
        // Had the send come back early, value could still be 0 here and returned would stay false.
        SendToUi(&receiver, [&value] { value = 42; });
        // Only read after the call came back, so no race on value.
        returned = value == 42;
    });
    // Events must be processed before the join: the worker is blocked until this thread runs the
    // handler, so joining first would hang.
    EXPECT_TRUE(test::ProcessUntil([&] { return returned.load(); }));
    worker.join();
    // On the receiver's own thread the call runs at once.
    SendToUi(&receiver, [&value] { value = 7; });
    // No events were processed since the send, so 7 proves that the call ran directly.
    EXPECT_EQ(value, 7);
}

// An open dialog asked to leave names out lists neither them under any
// filter nor under All Files; other files and folders stay.
TEST(GuiServices, FileDialogsLeaveOutTheHiddenNames)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("hidden-names-" + std::to_string(::getpid()));
    // The folder's name matches the hidden pattern too, which shows that the pattern applies to
    // files only.
    fs::create_directories(folder / "sub.backup.d");
    for (const char* name : {"a.dia", "a.backup.dia", "b.prb", "b.backup.prb", "notes.txt"})
        std::ofstream(folder / name) << "x";
    // The filter's own files and the folder, or everything.
    for (const auto& [filterIndex, inFolder] : {std::pair{1, 3}, std::pair{3, 6}}) {
        SCOPED_TRACE(filterIndex);
        platform::FileDialogRequest request;
        // Filter indexes count from 1. Two filters are listed, so 1 picks the drawings and 3, one
        // past the list, shows everything.
        request.filter = "Drawings (*.dia)|*.dia|Problems (*.prb)|*.prb||";
        request.filterIndex = filterIndex;
        request.hiddenNames = {"*.backup.*"};
        QFileDialog dialog(nullptr, "Open", QString::fromStdString(folder.string()));
        platform::PrepareFileDialog(dialog, request);
        // Hidden names are left out by the proxy, not by the file system model, so the source
        // model still counts them: a.dia, a.backup.dia and the folder make 3 under the first
        // filter.
        auto* proxy = dialog.proxyModel();
        ASSERT_NE(proxy, nullptr);
        auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
        ASSERT_NE(files, nullptr);
        const QModelIndex root = files->index(QString::fromStdString(folder.string()));
        // The folder is read on a thread of the model's.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Rows arrive through events, so the loop pumps them until enough are there or the
        // deadline passes. The exact check after it also catches a surplus.
        while (files->rowCount(root) < inFolder && std::chrono::steady_clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(files->rowCount(root), inFolder);
        std::set<std::string> listed;
        // Source and proxy indexes are not interchangeable, so the folder's index is mapped before
        // its children are read through the proxy.
        const QModelIndex shown = proxy->mapFromSource(root);
        for (int row = 0; row < proxy->rowCount(shown); ++row)
            listed.insert(proxy->index(row, 0, shown).data().toString().toStdString());
        EXPECT_EQ(listed.count("a.backup.dia"), 0u);
        EXPECT_EQ(listed.count("b.backup.prb"), 0u);
        EXPECT_EQ(listed.count("sub.backup.d"), 1u);
        EXPECT_EQ(listed.count("a.dia"), 1u);
    }
    fs::remove_all(folder);
}

// Runs its rows in order on a shared bar and menu, so each expected count builds on the removals
// before it. The bar goes from 3 to 2 and stays there, and the menu with two equal entries loses
// one per call, 2 to 1 to 0.
TEST(GuiServices, RemoveMenuItemByText)
{
    QMenuBar bar;
    bar.addMenu("&File");
    bar.addMenu("&Messages");
    bar.addMenu("&Help");
    QMenu menu;
    menu.addAction("&Messages");
    menu.addAction("&Messages");

    const struct {
        QWidget* menu;
        const char* text;
        bool removed;
        int left;
    } rows[] = {
        {&bar, "&Messages", true, 2},  {&bar, "&Messages", false, 2}, {&bar, "Messages", false, 2},
        {&menu, "&Messages", true, 1}, {&menu, "&Messages", true, 0},  {nullptr, "&File", false, -1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(RemoveMenuItemByText(row.menu, row.text), row.removed) << row.text;
        // A null menu only has to answer false; its -1 is never compared.
        if (row.menu) {
            EXPECT_EQ(row.menu->actions().size(), row.left);
        }
    }
}

// Each kind of widget gives the text a user would call its own: the contents of an edit, the
// current item of a combo box, the title of a group box or window. The ampersand of a button stays
// in, text is UTF-8, and a null widget gives an empty string.
TEST(GuiServices, WindowTextOfControls)
{
    QLineEdit edit("Zeta = 1e-3");
    QPushButton button("&Run");
    QLabel label("Grüße");
    QComboBox combo;
    combo.addItems({"TR", "AC"});
    combo.setCurrentIndex(1);
    QPlainTextEdit text;
    text.setPlainText("line 1\nline 2");
    QTextEdit rich;
    rich.setPlainText("rich");
    QGroupBox box("Options");
    QWidget window;
    window.setWindowTitle("Text editor");
    const std::pair<const QWidget*, std::string> rows[] = {
        {&edit, "Zeta = 1e-3"}, {&button, "&Run"}, {&label, "Grüße"}, {&combo, "AC"},
        {&text, "line 1\nline 2"}, {&rich, "rich"}, {&box, "Options"}, {&window, "Text editor"}, {nullptr, ""},
    };
    for (const auto& [widget, expected] : rows)
        EXPECT_EQ(GetWindowTextUtf8(widget), expected);
}

TEST(GuiServices, ClipboardText)
{
    ASSERT_TRUE(SetClipboardText("C:\\models\\rc.prb"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "C:\\models\\rc.prb");

    const unsigned int diagram = RegisterClipboardFormat("VexdeskDiagram");
    // Registering a name again returns the same id, so separate callers can agree on a format by
    // name alone.
    EXPECT_EQ(RegisterClipboardFormat("VexdeskDiagram"), diagram);
    EXPECT_NE(RegisterClipboardFormat("VexdeskLibrary"), diagram);
    ASSERT_TRUE(SetClipboardText("PART R1", diagram));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The registered name becomes the last part of the MIME type, under which the bytes are stored
    // unchanged.
    EXPECT_EQ(data->data("application/x-vexdesk-VexdeskDiagram"), "PART R1");
    // This id was not handed out by a registration, so the setting is refused.
    EXPECT_FALSE(SetClipboardText("x", 0xBEEF));
}

// A registered format is read back only in its own format; a later setting
// replaces what an earlier one offered.
TEST(GuiServices, ClipboardReaderAndOneSettingOfTextAndImage)
{
    const unsigned int library = RegisterClipboardFormat("VexdeskLibrary");
    const unsigned int diagram = RegisterClipboardFormat("VexdeskDiagram");
    ASSERT_TRUE(SetClipboardText("line 0 0 100 0\nrect 0 0 10 10\n", library));
    EXPECT_TRUE(IsClipboardFormatAvailable(library));
    EXPECT_FALSE(IsClipboardFormatAvailable(diagram));
    EXPECT_EQ(GetClipboardText(library), "line 0 0 100 0\nrect 0 0 10 10\n");
    EXPECT_EQ(GetClipboardText(diagram), "");
    EXPECT_EQ(GetClipboardText(0xBEEF), "");
    EXPECT_FALSE(IsClipboardFormatAvailable(0xBEEF));

    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    // One call offers the text in two formats along with the image. Setting them one after another
    // would leave only the last, since each setting replaces the clipboard's contents.
    ASSERT_TRUE(SetClipboardContents({{diagram, "PART R1"}, {1, "R1"}}, &image));
    EXPECT_FALSE(IsClipboardFormatAvailable(library));
    EXPECT_EQ(GetClipboardText(library), "");
    EXPECT_EQ(GetClipboardText(diagram), "PART R1");
    EXPECT_TRUE(IsClipboardFormatAvailable(1));
    // Reading without a format gives the text stored under format 1.
    EXPECT_EQ(GetClipboardText(), "R1");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasImage());
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(4, 3));

    // An unknown format leaves the clipboard as it was.
    EXPECT_FALSE(SetClipboardContents({{library, "x"}, {0xBEEF, "y"}}, nullptr));
    // The first entry of the refused call was valid, so the old text surviving shows that nothing
    // is written unless every format is known.
    EXPECT_EQ(GetClipboardText(diagram), "PART R1");
}

// One call dispatches the waiting event and reports true; repeated calls must then reach false,
// with at least one idle pass on the way.
TEST(GuiServices, PumpWaitingMessageDispatchesThenIdles)
{
    QObject receiver;
    bool ran = false;
    QMetaObject::invokeMethod(&receiver, [&ran] { ran = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(PumpWaitingMessage());
    EXPECT_TRUE(ran);
    const int before = CApplication::Instance()->IdlePassCount();
    int calls = 0;
    // The bound of 1000 turns a pump that never runs dry into a failed check instead of a hang.
    while (PumpWaitingMessage() && ++calls < 1000) {
    }
    EXPECT_LT(calls, 1000);
    EXPECT_GT(CApplication::Instance()->IdlePassCount(), before);
}

// The real box: a Yes/No question closed by Escape or by the close of its
// window answers Cancel, never its No; its buttons answer as labelled.
TEST(GuiServices, AQuestionClosedUnansweredIsNeverItsNo)
{
    const struct {
        const char* how;
        unsigned int style;
        int answer;
    } rows[] = {
        {"escape", utils::MessageStyle::YesNo, utils::MessageResult::Cancel},
        {"close", utils::MessageStyle::YesNo, utils::MessageResult::Cancel},
        {"no", utils::MessageStyle::YesNo, utils::MessageResult::No},
        {"yes", utils::MessageStyle::YesNo, utils::MessageResult::Yes},
        {"escape", utils::MessageStyle::YesNoCancel, utils::MessageResult::Cancel},
        {"close", utils::MessageStyle::Ok, utils::MessageResult::Ok},
    };
    // The sink is shared by the whole process, so the one in place is kept and set again after the
    // last row.
    const utils::MessageSink previous = utils::SetMessageSink({});
    InstallMessageBoxSink();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        QTimer poll;
        bool acted = false;
        // ShowMessage blocks until the box is answered, so the answer has to come from a timer
        // that fires inside the box's own event loop. It polls because the box may not be up at
        // the first tick, and acted limits it to one action per row.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || acted)
                return;
            acted = true;
            const std::string how = row.how;
            if (how == "escape") {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // QMessageBox by itself treats a lone No button as its escape button, so Escape
                // would read as No; the YesNo rows expect Cancel instead.
                QApplication::sendEvent(box, &press);
            } else if (how == "close") {
                box->close();
            } else {
                box->button(how == "no" ? QMessageBox::No : QMessageBox::Yes)->click();
            }
        });
        poll.start(10);
        EXPECT_EQ(utils::ShowMessage("Recover the copy?", row.style | utils::MessageStyle::IconQuestion), row.answer);
        EXPECT_TRUE(acted);
    }
    utils::SetMessageSink(previous);
}

// Both timers run on a clock that moves only through Advance. During a callback it shows that
// callback's due time: at 250 the slow timer sees less than 500 and goes on, and at 500 it stops
// itself.
TEST(Seams, ManualTickerRunsDueCallbacksInTimeOrder)
{
    CManualTicker ticker;
    std::string fired;
    int slowId = 0;
    ticker.Start(100, [&] { fired += 'a'; });
    slowId = ticker.Start(250, [&] {
        fired += 'b';
        if (ticker.NowMs() >= 500)
            ticker.Stop(slowId);
    });
    ticker.Advance(99);
    EXPECT_EQ(fired, "");
    ticker.Advance(401);
    // The order is a at 100 and 200, b at 250, a at 300, 400 and 500, then b at 500. On the tie at
    // 500 the timer started first runs first.
    EXPECT_EQ(fired, "aabaaab");
    EXPECT_EQ(ticker.NowMs(), 500);
    EXPECT_EQ(ticker.ActiveTimers(), 1u);
    ticker.Advance(100);
    EXPECT_EQ(fired, "aabaaaba");
}

TEST(Seams, QtTickerRepeatsUntilStoppedFromItsOwnCallback)
{
    CQtTicker ticker;
    int fired = 0;
    int id = 0;
    // The callback reads id by reference, which works because it runs from the event loop, after
    // Start has returned and id is set.
    id = ticker.Start(5, [&] {
        if (++fired == 3)
            ticker.Stop(id);
    });
    EXPECT_GT(id, 0);
    EXPECT_TRUE(test::ProcessUntil([&] { return fired >= 3; }));
    // The condition is never true, so events go on being processed for a while and a timer that
    // had not really stopped would raise the count past 3.
    test::ProcessUntil([] { return false; }, 50);
    EXPECT_EQ(fired, 3);
    ticker.Stop(id);  // a second stop is harmless
}

TEST(Seams, FileDialogAndHelpAreReplaceable)
{
    EXPECT_EQ(AskFileName({}), "");
    // Setting a hook returns the one before it, which is put back below so that later callers do
    // not get these made-up paths.
    const auto previous = SetFileDialogSeam([](const FileDialogRequest& request) {
        return request.open ? "/m/rc.prb" : "/m/" + request.initialPath;
    });
    EXPECT_EQ(AskFileName({true, "Open", "", ""}), "/m/rc.prb");
    EXPECT_EQ(AskFileName({false, "Save As", "", "copy.prb"}), "/m/copy.prb");
    SetFileDialogSeam(previous);

    std::vector<std::pair<HelpRequest::Kind, unsigned int>> shown;
    SetHelpSeam([&shown](const HelpRequest& request) { shown.emplace_back(request.kind, request.id); });
    ShowHelp({HelpRequest::Kind::ControlPopup, 1001});
    ShowHelp({HelpRequest::Kind::Topic, 0});
    SetHelpSeam({});
    ShowHelp({HelpRequest::Kind::Topic, 5});
    // The third request came after the hook was cleared, so it is not recorded. Clearing also
    // matters because the hook refers to the local list.
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, HelpRequest::Kind::ControlPopup);
    EXPECT_EQ(shown[0].second, 1001u);
}

}  // namespace
