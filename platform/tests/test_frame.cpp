/*
 * Runs a real main frame with menus, tool bar, status bar and child windows on the application
 * object created in main(). FrameTest builds the frame from Tables() for each test and takes it
 * down afterwards. CTextDoc and CTextView form a small editor in which an edit goes from a view to
 * the document and from there to the other views. Command states are refreshed by an idle pass,
 * which tests run by hand with OnIdle or await through the event loop. Windows are deleted later
 * than they are closed, so tests call FlushDeletes before counting what is left.
 */
#include "platform/Application.h"
#include "platform/ChildFrame.h"
#include "platform/CommandManager.h"
#include "platform/MDIFrame.h"
#include "platform/MultiDocTemplate.h"
#include "platform/SelectWindowDlg.h"
#include "platform/StandardCommands.h"
#include "platform/View.h"
#include "platform/tests/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QDialog>
#include <QListWidget>
#include <QEventLoop>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace platform;
using test::ProcessUntil;
using test::ScriptedBoxes;

constexpr int kToolId = 6300;
constexpr int kThrowId = 6301;

class CTextDoc : public CDocument {
public:
    // The text is stored before the views are told, because their OnUpdate reads it back from the
    // document. The sender is passed on so that it is skipped.
    void SetText(const std::string& text, CViewBase* sender)
    {
        m_text = text;
        SetModifiedFlag();
        UpdateAllViews(sender, 1);
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// A view that edits the document's text in place.
class CTextView : public CView {
public:
    CTextView() : m_edit(new QPlainTextEdit)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_edit);
        // textChanged is also emitted when the program sets the text. Without the m_updating
        // check, a view being refreshed would report the text as an edit of its own and send a new
        // round of updates to the others.
        connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_updating)
                static_cast<CTextDoc*>(GetDocument())->SetText(m_edit->toPlainText().toStdString(), this);
        });
    }
    // The flag is up exactly while setPlainText runs, since the signal arrives within that call.
    // Every update is counted, so a test can see that the editing view got none.
    void OnUpdate(CViewBase*, long, void*) override
    {
        ++updates;
        m_updating = true;
        m_edit->setPlainText(QString::fromStdString(static_cast<CTextDoc*>(GetDocument())->Text()));
        m_updating = false;
    }
    int ViewKind() const override { return 1; }
    QPlainTextEdit* Edit() const { return m_edit; }
    int updates = 0;

private:
    QPlainTextEdit* m_edit;
    bool m_updating = false;
};

// Tool bar 221, the three panes and the accelerator are looked up by the tests below, so a change
// here has to be carried over to them.
FrameTables Tables()
{
    FrameTables tables;
    tables.menu = {Popup("&File", {Item("&New", cmd::FileNew), Item("&Save", cmd::FileSave), Separator(),
                                   Item("E&xit", cmd::AppExit)}),
                   Popup("&Window", {Item("&New Window", cmd::WindowNew), Item("&Split", cmd::WindowSplit)})};
    tables.toolBars = {{221, "Standard", {{cmd::FileSave, "S"}, {}, {kToolId, "T"}}}};
    tables.statusPanes = {{"", ""}, {"============", ""}, {"OVR", ""}};
    tables.accelerators = {{kToolId, "Ctrl+Shift+T"}};
    // The part before the line break becomes the status tip, the part after it the tool tip.
    tables.strings = {{kToolId, "Runs the tool\nTool"}};
    return tables;
}

class FrameTest : public testing::Test {
protected:
    // The application object outlives the tests, so each one registers its own frame with it.
    FrameTest()
    {
        m_frame = new CMDIFrame;
        App().SetMainFrame(m_frame);
        m_frame->BuildFromTables(Tables());
        m_frame->resize(800, 600);
        m_frame->show();
    }
    // Windows are closed before the frame that holds them is deleted, and deferred deletions run
    // before the next test. Templates local to a test are already gone at this point, so tests
    // that use one close its windows themselves.
    ~FrameTest() override
    {
        m_frame->MdiArea()->closeAllSubWindows();
        delete m_frame;
        App().SetMainFrame(nullptr);
        test::FlushDeletes();
    }
    static CApplication& App() { return *CApplication::Instance(); }

    // The view factory relies on the documents being CTextDoc, because CTextView casts to it
    // without a check.
    std::unique_ptr<CMultiDocTemplate> TextTemplate()
    {
        return std::make_unique<CMultiDocTemplate>(
            225, "\nText\nText\nText Files (*.txt)\n.txt", [] { return std::make_unique<CTextDoc>(); },
            [](CDocument&) { return new CTextView; });
    }

    CMDIFrame* m_frame;
};

TEST_F(FrameTest, UpdatePassEnablesToolBarAction)
{
    QAction* tool = App().Commands().FindAction(kToolId);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(m_frame->ToolBar(221)->actions().contains(tool));
    EXPECT_EQ(tool->statusTip(), "Runs the tool");
    EXPECT_EQ(tool->toolTip(), "Tool");
    EXPECT_FALSE(tool->icon().isNull());
    EXPECT_TRUE(m_frame->actions().contains(tool));  // the accelerator

    // Runs one update pass by hand. The id has no handler yet, and such a command is disabled.
    App().OnIdle(0);
    EXPECT_FALSE(tool->isEnabled()) << "nobody handles it";

    // Captured by reference, so each later pass sees the current value without a new handler.
    bool ready = false;
    int ran = 0;
    m_frame->OnCommand(kToolId, [&ran] { ++ran; });
    m_frame->OnUpdate(kToolId, [&ready](CmdUI& ui) {
        ui.Enable(ready);
        ui.SetCheck(ready);
    });
    // Having a command handler is not enough: the update handler decides, and ready is still
    // false.
    App().OnIdle(0);
    EXPECT_FALSE(tool->isEnabled());

    // The idle pass runs by itself once the loop has nothing to do.
    ready = true;
    // Any event will do; it wakes the loop, which runs an update pass once it has nothing left to
    // do.
    QCoreApplication::postEvent(m_frame, new QEvent(QEvent::User));
    EXPECT_TRUE(ProcessUntil([tool] { return tool->isEnabled(); }));
    EXPECT_TRUE(tool->isChecked());
    tool->trigger();
    EXPECT_EQ(ran, 1);

    // Opening a menu updates its items.
    QAction* save = App().Commands().FindAction(cmd::FileSave);
    QMenu* file = m_frame->menuBar()->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    m_frame->OnUpdate(cmd::FileSave, [](CmdUI& ui) { ui.Enable(true); });
    // The handler was added after the last pass, so the action still carries its old state.
    // Opening the menu has to refresh it, or the user would see an outdated item.
    EXPECT_FALSE(save->isEnabled());
    emit file->aboutToShow();
    EXPECT_TRUE(save->isEnabled());
}

// The update pass runs when the program is idle; a key typed right behind
// the change that enables or disables its command (Save after a Redo) acts
// on the command's state at the key: it runs the command now enabled and
// leaves the one now disabled to the focused widget.
TEST_F(FrameTest, AShortcutActsOnItsCommandsStateAtTheKey)
{
    // Qt delivers shortcuts to the active window, so the test waits until the frame is that.
    ASSERT_TRUE(ProcessUntil([this] { return m_frame->isActiveWindow(); }));
    bool ready = false;
    int ran = 0;
    m_frame->OnCommand(kToolId, [&ran] { ++ran; });
    m_frame->OnUpdate(kToolId, [&ready](CmdUI& ui) { ui.Enable(ready); });
    QAction* tool = App().Commands().FindAction(kToolId);
    ASSERT_NE(tool, nullptr);
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled after the pass" : "disabled after the pass");
        // The pass runs with the opposite value and ready is switched afterwards. The action is
        // then out of date when the key arrives, as the assertion between the two steps confirms.
        ready = !enabled;
        App().OnIdle(0);
        ASSERT_EQ(tool->isEnabled(), !enabled);
        ready = enabled;
        ran = 0;
        // With no focused child the key goes to the frame itself.
        QWidget* target = m_frame->focusWidget() ? m_frame->focusWidget() : m_frame;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::sendEvent(target, &press);
        // Going by the outdated state would give the reverse: no run in the first round and one in
        // the second.
        EXPECT_EQ(ran, enabled ? 1 : 0);
        EXPECT_EQ(tool->isEnabled(), enabled);
    }
}

// The frame's keys live on actions the whole program shares.
TEST_F(FrameTest, AFrameBuiltAgainKeepsOneCopyOfEachKey)
{
    {
        // A second frame is built from the same tables and destroyed again. The action belongs to
        // the program and outlives it, so a key added twice would stay.
        CMDIFrame other;
        other.BuildFromTables(Tables());
    }
    QAction* tool = App().Commands().FindAction(kToolId);
    ASSERT_NE(tool, nullptr);
    // A second copy would show in the joined list as "Ctrl+Shift+T; Ctrl+Shift+T".
    EXPECT_EQ(QKeySequence::listToString(tool->shortcuts(), QKeySequence::PortableText).toStdString(), "Ctrl+Shift+T");
}

TEST_F(FrameTest, IdlePassesStopWhenNothingHappens)
{
    auto docTemplate = TextTemplate();
    docTemplate->OpenDocumentFile({});
    QCoreApplication::postEvent(m_frame, new QEvent(QEvent::User));
    // One timer only: every timer event starts idle work again, as input does.
    const auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // Gives the work caused by opening the window time to settle before the passes are counted.
    wait(300);
    const int settled = App().IdlePassCount();
    EXPECT_GT(settled, 0);
    wait(500);
    // The timer that ends the wait may cause one pass itself. If a pass led to another, the count
    // would keep climbing during the 500 ms.
    EXPECT_LE(App().IdlePassCount() - settled, 1) << "an update pass must not cause the next one";
    docTemplate->CloseAllDocuments();
}

TEST_F(FrameTest, StatusPanesShowReadyWhenIdle)
{
    ASSERT_EQ(m_frame->StatusPaneCount(), 3);
    EXPECT_EQ(m_frame->StatusText(0), "Ready");
    QStatusTipEvent tip("Runs the tool");
    QCoreApplication::sendEvent(m_frame, &tip);
    EXPECT_EQ(m_frame->StatusText(0), "Runs the tool");
    // Qt sends an empty tip when the pointer leaves an item; pane 0 then returns to its idle text.
    QStatusTipEvent none("");
    QCoreApplication::sendEvent(m_frame, &none);
    EXPECT_EQ(m_frame->StatusText(0), "Ready");
    m_frame->SetStatusText(2, "OVR");
    EXPECT_EQ(m_frame->StatusText(2), "OVR");
    // There are three panes, so index 7 is ignored when writing and reads as empty.
    m_frame->SetStatusText(7, "nowhere");
    EXPECT_EQ(m_frame->StatusText(7), "");
}

TEST_F(FrameTest, ChildKeepsItsNormalPlaceWhileMaximizedOrMinimized)
{
    auto docTemplate = TextTemplate();
    ASSERT_NE(docTemplate->OpenDocumentFile({}), nullptr);
    CMDIChildFrame* child = m_frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    // Differs from the size the window opens with, so the checks cannot pass by chance on the
    // default place.
    const QRect normal(10, 20, 300, 200);
    child->showNormal();
    child->setGeometry(normal);
    EXPECT_EQ(child->NormalGeometry(), normal);
    child->showMaximized();
    EXPECT_NE(child->geometry(), normal);
    EXPECT_EQ(child->NormalGeometry(), normal);
    // Minimized straight from the maximized state: the remembered place must not be overwritten by
    // the maximized geometry.
    child->showMinimized();
    EXPECT_EQ(child->NormalGeometry(), normal);
    child->showNormal();
    EXPECT_EQ(child->geometry(), normal);
    child->close();
    test::FlushDeletes();
}

// A view that tells which factory made it.
class CKindView : public CView {
public:
    // The kind is fixed when the view is made, so ViewKind later tells which factory a pane used.
    explicit CKindView(int kind) : m_kind(kind) {}
    int ViewKind() const override { return m_kind; }

private:
    int m_kind;
};

TEST_F(FrameTest, PanesWithTheirOwnFactoriesGetTheirOwnViews)
{
    auto docTemplate = std::make_unique<CMultiDocTemplate>(
        232, "\nKinds\nKinds\nKind Files (*.knd)\n.knd", [] { return std::make_unique<CTextDoc>(); },
        [](CDocument&) { return new CKindView(1); });
    // The indices are row and column. Pane (0,1) gets kind 2 while (1,0) keeps the default kind 1,
    // so swapped indices would be noticed.
    docTemplate->SetPaneViewFactory(0, 1, [](CDocument&) { return new CKindView(2); });
    // Row 2 does not exist in a split of two by two, so kind 3 must not turn up in any pane.
    docTemplate->SetPaneViewFactory(2, 0, [](CDocument&) { return new CKindView(3); });
    ASSERT_NE(docTemplate->OpenDocumentFile({}), nullptr);
    CMDIChildFrame* child = m_frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    child->SetSplit(2, 2);
    EXPECT_EQ(child->Pane(0, 0)->ViewKind(), 1);
    EXPECT_EQ(child->Pane(0, 1)->ViewKind(), 2);
    EXPECT_EQ(child->Pane(1, 0)->ViewKind(), 1);
    EXPECT_EQ(child->Pane(1, 1)->ViewKind(), 1);
    child->CloseWithoutAsking();
    test::FlushDeletes();
}

TEST_F(FrameTest, OneDocumentEditedInTwoSplitterPanes)
{
    auto docTemplate = TextTemplate();
    auto* document = static_cast<CTextDoc*>(docTemplate->OpenDocumentFile({}));
    ASSERT_NE(document, nullptr);
    CMDIChildFrame* child = m_frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetDocument(), document);

    // Window Split gives four panes on the one document; splitting back keeps two.
    ASSERT_TRUE(App().RouteCommand(cmd::WindowSplit));
    EXPECT_EQ(document->GetViews().size(), 4u);
    // Going from four panes to one row of two destroys the lower views, and these have to leave
    // the document as well.
    child->SetSplit(1, 2);
    ASSERT_EQ(document->GetViews().size(), 2u);
    auto* left = static_cast<CTextView*>(child->Pane(0, 0));
    auto* right = static_cast<CTextView*>(child->Pane(0, 1));
    ASSERT_TRUE(left && right);
    EXPECT_EQ(right->minimumSize(), QSize(CMDIChildFrame::kMinimumPaneSize, CMDIChildFrame::kMinimumPaneSize));

    const int leftUpdates = left->updates;
    // Setting the text from outside emits textChanged just as typing does, so it counts as an edit
    // made in the left pane.
    left->Edit()->setPlainText("R1 1 2 10");
    EXPECT_EQ(document->Text(), "R1 1 2 10");
    EXPECT_EQ(right->Edit()->toPlainText(), "R1 1 2 10");
    EXPECT_EQ(left->updates, leftUpdates) << "the editing view is not told of its own edit";
    right->Edit()->appendPlainText("C1 2 0 1u");
    EXPECT_EQ(left->Edit()->toPlainText(), "R1 1 2 10\nC1 2 0 1u");
    EXPECT_TRUE(document->IsModified());

    // The focused pane is the active view and heads the command route.
    right->Edit()->setFocus();
    // Names the active view directly, so the check of the route does not depend on how the focus
    // change is delivered.
    child->SetActiveView(right);
    const auto chain = App().CommandChain();
    // Commands are offered in this order, so a view can answer before its document, and the
    // application comes last.
    const std::vector<CCommandTarget*> expected = {right, document, child, m_frame, &App()};
    EXPECT_EQ(chain, expected);
    EXPECT_EQ(m_frame->ActiveView()->ViewKind(), 1);

    // A further window on the open document; titles get ":n", and "*" while
    // the document is modified.
    ASSERT_TRUE(App().RouteCommand(cmd::WindowNew));
    const auto frames = docTemplate->Frames(*document);
    ASSERT_EQ(frames.size(), 2u);
    // Titles are brought up to date in the idle update, so one is run by hand before they are
    // read.
    m_frame->OnIdleUpdate();
    EXPECT_EQ(frames[0]->windowTitle(), "Text1:1*");
    EXPECT_EQ(frames[1]->windowTitle(), "Text1:2*");
    EXPECT_EQ(static_cast<CTextView*>(frames[1]->Pane(0, 0))->Edit()->toPlainText(), "R1 1 2 10\nC1 2 0 1u");

    // Closing one of two windows does not ask; the last one asks.
    ScriptedBoxes boxes({utils::MessageResult::Cancel, utils::MessageResult::No});
    frames[1]->close();
    // The closed window is deleted later; after the flush the document has a single window again.
    test::FlushDeletes();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(docTemplate->GetDocuments().size(), 1u);
    frames[0]->close();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Save changes to Text1?"});
    EXPECT_EQ(docTemplate->GetDocuments().size(), 1u) << "cancelled";
    frames[0]->close();
    test::FlushDeletes();
    EXPECT_TRUE(docTemplate->GetDocuments().empty());
    EXPECT_TRUE(m_frame->MdiArea()->subWindowList().isEmpty());
}

// Cascade leaves every shown window large enough to use, one title bar
// apart inside the area, the front window still in front; a maximized one
// comes back to normal size and a minimized one stays as it is.
TEST_F(FrameTest, CascadeGivesEachWindowAUsefulSize)
{
    auto docTemplate = TextTemplate();
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(docTemplate->OpenDocumentFile({}), nullptr);
    // In stacking order the last window is the front one, so index 0 is the rearmost.
    QList<QMdiSubWindow*> windows = m_frame->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(windows.size(), 4);
    windows[0]->showMinimized();
    // Taken after minimizing, because the cascade has to leave exactly this place alone.
    const QRect minimized = windows[0]->geometry();
    windows[1]->showMaximized();
    // Read after the state changes, since showMaximized can make another window the active one.
    QMdiSubWindow* front = m_frame->MdiArea()->activeSubWindow();
    ASSERT_TRUE(App().RouteCommand(cmd::WindowCascade));

    const QRect area = m_frame->MdiArea()->viewport()->rect();
    EXPECT_EQ(windows[0]->geometry(), minimized);
    EXPECT_TRUE(windows[0]->isMinimized());
    windows = m_frame->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    // Starts at -1 so that the first window may lie at 0; each later one has to be further right
    // and further down than the one before.
    QPoint before(-1, -1);
    for (QMdiSubWindow* window : windows) {
        if (window->isMinimized())
            continue;
        EXPECT_FALSE(window->isMaximized());
        EXPECT_TRUE(area.contains(window->geometry())) << window->windowTitle().toStdString();
        // Half the area is the least that counts as usable here.
        EXPECT_GE(window->width(), area.width() / 2) << window->windowTitle().toStdString();
        EXPECT_GE(window->height(), area.height() / 2) << window->windowTitle().toStdString();
        EXPECT_GT(window->x(), before.x());
        EXPECT_GT(window->y(), before.y());
        before = window->pos();
    }
    EXPECT_EQ(m_frame->MdiArea()->activeSubWindow(), front);
    EXPECT_EQ(windows.back(), front);
    // The windows go before their template.
    m_frame->MdiArea()->closeAllSubWindows();
    test::FlushDeletes();
}

TEST(NewChildGeometry, FirstFillsLaterOnesCascadeAtAUsefulSize)
{
    const QRect area(0, 0, 1000, 600);
    // New windows take three quarters of the area, 750 by 450 of 1000 by 600, and move on by the
    // step of 20. After (240,140) the next would start at 260 and end at 1010, beyond 1000, so the
    // cascade starts again at the corner. An empty previous rectangle stands for the first window,
    // which fills the area.
    const struct {
        QRect previous;
        QRect expected;
    } rows[] = {
        {QRect(), area},
        {QRect(0, 0, 1000, 600), QRect(20, 20, 750, 450)},
        {QRect(20, 20, 750, 450), QRect(40, 40, 750, 450)},
        {QRect(240, 140, 750, 450), QRect(0, 0, 750, 450)},  // would leave the area
    };
    for (const auto& row : rows)
        EXPECT_EQ(CMDIFrame::NewChildGeometry(area, row.previous, 20), row.expected) << row.previous.x();
    // A small area is filled rather than overflowed.
    EXPECT_EQ(CMDIFrame::NewChildGeometry(QRect(0, 0, 300, 200), QRect(0, 0, 300, 200), 20), QRect(0, 0, 300, 200));
}

TEST_F(FrameTest, ThrowingHandlerUnderModalDialogLeavesUsableWindow)
{
    // The same failure reached by a queued call and by a triggered action.
    for (const bool byAction : {false, true}) {
        ScriptedBoxes boxes;
        // Registered anew in each round; the later entry replaces the earlier one. The handler
        // leaves the frame disabled and a wait cursor set before it throws, which the application
        // has to undo.
        m_frame->OnCommand(kThrowId, [this] {
            m_frame->setEnabled(false);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            throw std::runtime_error("disk full");
        });
        // Tables() does not mention this id, so the action is requested from the command manager
        // and not found through a menu or tool bar.
        QAction* action = App().Commands().Action(kThrowId);
        // A disabled action ignores trigger(), so an update pass first has to enable it on the
        // strength of its handler.
        App().OnIdle(0);
        QDialog dialog(m_frame);
        dialog.setModal(true);
        // Runs once dialog.exec() has started its loop, so the failure happens underneath a modal
        // dialog.
        QTimer::singleShot(0, &dialog, [&] {
            if (byAction)
                action->trigger();
            else
                QMetaObject::invokeMethod(&App(), [] { CApplication::Instance()->RouteCommand(kThrowId); },
                                          Qt::QueuedConnection);
            // Queued behind the failing call. exec() returns Accepted only if the exception was
            // stopped before it could leave the event loop or, with the action, this function.
            QMetaObject::invokeMethod(&dialog, [&dialog] { dialog.accept(); }, Qt::QueuedConnection);
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted) << byAction;
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Error:\ndisk full"}) << byAction;
        EXPECT_TRUE(m_frame->isEnabled()) << byAction;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << byAction;
    }
    // The window still routes commands.
    int ran = 0;
    m_frame->OnCommand(kToolId, [&ran] { ++ran; });
    EXPECT_TRUE(App().RouteCommand(kToolId));
    EXPECT_EQ(ran, 1);
}

TEST_F(FrameTest, ClosingTheMainFrameAsksEveryModifiedDocument)
{
    // Registered with the application's own manager, because closing the main frame asks the
    // documents held there. A template local to the test would not do.
    CDocTemplate& docTemplate = App().DocManager().AddTemplate(TextTemplate());
    auto* document = static_cast<CTextDoc*>(docTemplate.OpenDocumentFile({}));
    // A null sender lets every view take the text; the call also marks the document as modified.
    document->SetText("x", nullptr);
    {
        ScriptedBoxes boxes({utils::MessageResult::Cancel});
        // Cancel stops the whole close: the frame stays visible and the document open.
        EXPECT_FALSE(m_frame->close());
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Save changes to Text1?"});
        EXPECT_TRUE(m_frame->isVisible());
        EXPECT_EQ(docTemplate.GetDocuments().size(), 1u);
    }
    // A single answer is scripted. The child window closing after its document has to go without a
    // second question.
    ScriptedBoxes boxes({utils::MessageResult::No});
    EXPECT_TRUE(m_frame->close());
    test::FlushDeletes();
    EXPECT_EQ(boxes.texts.size(), 1u) << "asked once, not again by the window";
    EXPECT_TRUE(docTemplate.GetDocuments().empty());
    EXPECT_TRUE(m_frame->MdiArea()->subWindowList().isEmpty());
}

TEST_F(FrameTest, ActiveTemplateMenuReplacesTheFrameMenu)
{
    auto menuBarTexts = [this] {
        std::vector<std::string> texts;
        for (const QAction* action : m_frame->menuBar()->actions())
            texts.push_back(action->text().toStdString());
        return texts;
    };
    const std::vector<std::string> own = {"&File", "&Window"};
    EXPECT_EQ(menuBarTexts(), own);

    auto withMenu = TextTemplate();
    // The menu belongs to the template, so it appears as soon as a window of one of its documents
    // becomes active.
    withMenu->SetMenu({Popup("&File", {Item("&Save", cmd::FileSave)}), Popup("&Edit", {Item("&Undo", cmd::EditUndo)}),
                       Popup("&Messages", {Item("&List of Messages", 6205)})});
    auto withoutMenu = TextTemplate();
    CDocument* first = withMenu->OpenDocumentFile({});
    EXPECT_EQ(menuBarTexts(), (std::vector<std::string>{"&File", "&Edit", "&Messages"}));
    CDocument* second = withoutMenu->OpenDocumentFile({});
    // The new window is active and its template has no menu, so the frame shows its own again.
    EXPECT_EQ(menuBarTexts(), own);
    m_frame->MdiArea()->setActiveSubWindow(withMenu->Frames(*first).front());
    EXPECT_EQ(menuBarTexts(), (std::vector<std::string>{"&File", "&Edit", "&Messages"}));

    withMenu->CloseDocument(first);
    withoutMenu->CloseDocument(second);
    test::FlushDeletes();
    // With no document window left, the frame falls back to its own menu.
    EXPECT_EQ(menuBarTexts(), own);
}

TEST_F(FrameTest, WindowMenuListsTheDocumentWindows)
{
    auto docTemplate = TextTemplate();
    docTemplate->OpenDocumentFile({});
    docTemplate->OpenDocumentFile({});
    // The list takes its texts from the window titles, which the idle update sets.
    m_frame->OnIdleUpdate();
    QMenu* window = m_frame->menuBar()->actions().back()->menu();
    ASSERT_EQ(window->title(), "&Window");
    // Opened twice: the entries of the first time have to be replaced, or the second pass would
    // list each window double.
    for (int pass = 0; pass < 2; ++pass) {
        emit window->aboutToShow();
        std::vector<std::pair<std::string, bool>> items;
        for (const QAction* action : window->actions())
            if (!action->isSeparator())
                items.emplace_back(action->text().toStdString(), action->isChecked());
        const std::vector<std::pair<std::string, bool>> expected = {
            {"&New Window", false}, {"&Split", false}, {"&1 Text1", false}, {"&2 Text2", true}};
        EXPECT_EQ(items, expected) << "pass " << pass;
    }
    // Index 3 counts the separator too: New Window, Split, separator, then "&1 Text1".
    window->actions()[3]->trigger();
    EXPECT_EQ(m_frame->ActiveChild()->windowTitle(), "Text1");
    docTemplate->CloseAllDocuments();
    test::FlushDeletes();
    emit window->aboutToShow();
    // Both window entries and their separator are gone, which leaves the two items of the table.
    EXPECT_EQ(window->actions().size(), 2);
}

TEST(WindowMenuEntries, TheFirstNineAndAlwaysTheActiveOne)
{
    // Nine places at most, as positions from 0. With 12 windows and number 9 active, 0 to 7 stay
    // and the last place goes to 9 instead of 8. Number 4 is among the first nine anyway, and -1
    // means that no window is active.
    const struct {
        int count, active;
        std::vector<int> expected;
    } rows[] = {
        {0, -1, {}},
        {3, 1, {0, 1, 2}},
        {9, 8, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {12, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {12, 9, {0, 1, 2, 3, 4, 5, 6, 7, 9}},
        {12, 11, {0, 1, 2, 3, 4, 5, 6, 7, 11}},
        {12, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CMDIFrame::WindowMenuEntries(row.count, row.active), row.expected) << row.count << " " << row.active;
}

TEST_F(FrameTest, WindowMenuKeepsTheActiveTenthAndMoreWindowsListsThemAll)
{
    auto docTemplate = TextTemplate();
    for (int i = 0; i < 11; ++i)
        docTemplate->OpenDocumentFile({});
    const auto windows = m_frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 11);
    // Index 9 is Text10, the first window that no longer fits among nine.
    m_frame->MdiArea()->setActiveSubWindow(windows[9]);
    m_frame->OnIdleUpdate();
    QMenu* window = m_frame->menuBar()->actions().back()->menu();
    emit window->aboutToShow();
    std::vector<std::pair<std::string, bool>> items;
    // The property marks the entries the frame adds, which leaves out the items that come from the
    // table.
    for (const QAction* action : window->actions())
        if (!action->isSeparator() && action->property("windowListItem").toBool())
            items.emplace_back(action->text().toStdString(), action->isChecked());
    // The digit is the place in the menu and not the number of the document, so Text10 appears as
    // "&9".
    const std::vector<std::pair<std::string, bool>> expected = {
        {"&1 Text1", false}, {"&2 Text2", false}, {"&3 Text3", false}, {"&4 Text4", false},
        {"&5 Text5", false}, {"&6 Text6", false}, {"&7 Text7", false}, {"&8 Text8", false},
        {"&9 Text10", true}, {"&More Windows...", false}};
    EXPECT_EQ(items, expected);

    // The dialog lists all eleven with the active one chosen; OK on the
    // eleventh makes it active, Cancel changes nothing.
    QStringList listed;
    int selected = -1;
    // Has to be called before ShowMoreWindows, which blocks until the dialog is answered. row and
    // ok are copied because they are gone when the timer fires; listed and selected outlive the
    // dialog.
    const auto answer = [&](int row, bool ok) {
        QTimer::singleShot(0, [&, row, ok] {
            auto* dialog = qobject_cast<CSelectWindowDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            auto* list = qobject_cast<QListWidget*>(dialog->GetDlgItem(CSelectWindowDlg::WindowList));
            ASSERT_TRUE(list);
            listed.clear();
            for (int i = 0; i < list->count(); ++i)
                listed.push_back(list->item(i)->text());
            // Read before the row is changed, so it tells what the dialog had chosen by itself.
            selected = list->currentRow();
            list->setCurrentRow(row);
            if (ok)
                dialog->OnOK();
            else
                dialog->OnCancel();
        });
    };
    answer(10, true);
    m_frame->ShowMoreWindows();
    EXPECT_EQ(listed.size(), 11);
    EXPECT_EQ(listed.value(10), "Text11");
    // Text10 was active when the dialog opened, which is position 9.
    EXPECT_EQ(selected, 9);
    EXPECT_EQ(m_frame->ActiveChild()->windowTitle(), "Text11");
    answer(0, false);
    m_frame->ShowMoreWindows();
    // The window chosen the first time is now the preselected one, and Cancel leaves it active.
    EXPECT_EQ(selected, 10);
    EXPECT_EQ(m_frame->ActiveChild()->windowTitle(), "Text11");
    docTemplate->CloseAllDocuments();
    test::FlushDeletes();
}

// Draws each page as its number and records what it was asked.
class CPagedView : public CView {
public:
    // EnablePrinting is what gives the view handlers for the print commands; the frame itself
    // offers none here.
    CPagedView() { EnablePrinting(); }
    void OnUpdate(CViewBase*, long, void*) override {}
    int PageCount(QPrinter&) override { return 3; }
    // Pages are counted from 0, so the number drawn is one higher than the number recorded.
    void OnPrint(QPainter& painter, QPrinter&, int page) override
    {
        painter.drawText(100, 100, QString::number(page + 1));
        printed.push_back(page);
    }
    std::vector<int> printed;
};

TEST_F(FrameTest, ViewPrintsEveryPageAndOwnsThePrintCommands)
{
    auto docTemplate = std::make_unique<CMultiDocTemplate>(
        228, "\nPaged\nPaged", [] { return std::make_unique<CDocument>(); }, [](CDocument&) { return new CPagedView; });
    docTemplate->OpenDocumentFile({});
    auto* view = static_cast<CPagedView*>(m_frame->ActiveView());
    ASSERT_NE(view, nullptr);

    // Enabled by the view's handlers, disabled once no view is active.
    for (const int id : {cmd::FilePrint, cmd::FilePrintPreview}) {
        // Asks through the command route, which starts at the active view; nothing has to be
        // printed for that.
        CmdUI ui(id);
        App().UpdateCommandUI(ui);
        EXPECT_TRUE(ui.IsEnabled()) << id;
    }

    const QString path = QDir::temp().filePath("platform_print_test.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The printer is already set up and writes a PDF into the temporary directory, so no print
    // dialog is involved and the file can be checked and removed.
    view->Print(printer);
    EXPECT_EQ(view->printed, (std::vector<int>{0, 1, 2}));
    EXPECT_GT(QFileInfo(path).size(), 0);
    QFile::remove(path);

    docTemplate->CloseAllDocuments();
    test::FlushDeletes();
    // With the view gone, no handler is left on the route and the command falls back to disabled.
    CmdUI ui(cmd::FilePrint);
    App().UpdateCommandUI(ui);
    EXPECT_FALSE(ui.IsEnabled());
}

}  // namespace
