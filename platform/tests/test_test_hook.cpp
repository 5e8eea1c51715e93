/*
 * Drives the test hook with text lines and checks its replies together with what they did to real
 * widgets. The main fixture builds a frame with a small menu, tool bar and status bar, attaches a
 * hook whose replies are collected in a vector, and sends lines through Ask, which runs the event
 * loop until an answer arrives. An ok can come before the action has finished, so the tests wait
 * separately for the effect of a press, a command or a close. Later tests cover message details,
 * JSON quoting, mouse words and key text, partly without the fixture.
 */
#include "platform/Application.h"
#include "platform/CommandManager.h"
#include "platform/Dialog.h"
#include "platform/GuiServices.h"
#include "platform/PropertySheet.h"
#include "platform/MDIFrame.h"
#include "platform/Seams.h"
#include "platform/TestHook.h"
#include "platform/tests/TestSupport.h"

#include "utils/MessageSink.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QTreeWidget>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace platform;

// This tool gets no handler from the fixture, so its button starts disabled until a test adds one.
constexpr int kHookToolId = 6310;

class TestHookTest : public testing::Test {
protected:
    TestHookTest()
    {
        m_frame = std::make_unique<CMDIFrame>();
        m_frame->setWindowTitle("Morvex Shell");
        App().SetMainFrame(m_frame.get());
        FrameTables tables;
        tables.menu = {Popup("&File", {Item("E&xit", cmd(0xE141))}), Popup("&Help", {Item("&About", 0xE140)})};
        // The empty entry between the two tools is not counted: state reports two buttons, of
        // which one is enabled.
        tables.toolBars = {{221, "Standard", {{kHookToolId, "T"}, {}, {0xE141, "X"}}}};
        tables.statusPanes = {{"", ""}, {"OVR", "OVR"}};
        m_frame->BuildFromTables(tables);
        m_frame->show();
        m_hook = std::make_unique<CTestHook>(App(), -1, [this](const std::string& line) { replies.push_back(line); });
    }
    ~TestHookTest() override
    {
        // The hook goes first, since its callback appends to replies, a member declared after
        // m_hook and so destroyed before it if the order were left to the compiler.
        m_hook.reset();
        m_frame.reset();
        App().SetMainFrame(nullptr);
        test::FlushDeletes();
    }
    static int cmd(int id) { return id; }
    static CApplication& App() { return *CApplication::Instance(); }
    std::string Ask(const std::string& line)
    {
        // The count before the call marks where this line's reply will land, whether it comes
        // inside HandleLine or later from the event loop.
        const std::size_t before = replies.size();
        m_hook->HandleLine(line);
        EXPECT_TRUE(test::ProcessUntil([&] { return replies.size() > before; })) << line;
        // A reply that never came gives an empty string instead of an index past the end, after
        // the failure above has named the line.
        return replies.size() > before ? replies[before] : std::string();
    }

    std::unique_ptr<CMDIFrame> m_frame;
    std::unique_ptr<CTestHook> m_hook;
    std::vector<std::string> replies;
};

TEST_F(TestHookTest, VerbsAndTheirAnswers)
{
    App().OnIdle(0);
    // The expected text holds command ids in decimal: 57665 is 0xE141 and 57664 is 0xE140. About
    // is given no handler here and is listed as disabled.
    EXPECT_EQ(Ask("state"),
              "{\"title\":\"Morvex Shell\",\"enabled\":true,\"frameActive\":false,\"windows\":[],\"activeViewKind\":0,"
              "\"menus\":[\"&File\",\"&Help\"],\"menuItems\":[{\"menu\":\"&File\",\"items\":[{\"id\":57665,"
              "\"text\":\"E&xit\",\"enabled\":true}]},{\"menu\":\"&Help\",\"items\":[{\"id\":57664,"
              "\"text\":\"&About\",\"enabled\":false}]}],\"toolbars\":[{\"title\":\"Standard\",\"visible\":true,"
              "\"buttons\":2,\"enabled\":1}],\"status\":[\"Ready\",\"OVR\"],\"boxes\":[],\"dialogs\":[],"
              "\"firstPaintMs\":-1}");

    EXPECT_EQ(Ask("cmd " + std::to_string(kHookToolId)), "error disabled " + std::to_string(kHookToolId));
    EXPECT_EQ(Ask("cmd x12"), "error bad command id");
    int ran = 0;
    m_frame->OnCommand(kHookToolId, [&ran] { ++ran; });
    EXPECT_EQ(Ask("cmd " + std::to_string(kHookToolId)), "ok");
    // The ok only says that the command was accepted; the handler may run later, so its count is
    // awaited.
    EXPECT_TRUE(test::ProcessUntil([&] { return ran == 1; }));

    // Answers use the message result numbers: 7 comes back as No and, further down, 6 as Yes.
    EXPECT_EQ(Ask("answer 7"), "ok");
    EXPECT_EQ(Ask("answer seven"), "error bad answer");
    EXPECT_EQ(utils::ShowMessage("Overwrite?", utils::MessageStyle::YesNo), utils::MessageResult::No);
    // Without a queued answer a box takes its default button.
    EXPECT_EQ(utils::ShowMessage("Overwrite?", utils::MessageStyle::YesNo | utils::MessageStyle::DefaultButton2),
              utils::MessageResult::No);
    EXPECT_EQ(utils::ShowMessage("Done"), utils::MessageResult::Ok);

    // A worker's box waits for the interface thread and gets the queued answer.
    EXPECT_EQ(Ask("answer 6"), "ok");
    // Zero means no answer yet. The loop has to run before the join, because the worker is blocked
    // until this thread serves its box; joining first would leave both waiting.
    std::atomic<int> workerAnswer = 0;
    std::thread worker([&workerAnswer] { workerAnswer = utils::ShowMessage("Reload?", utils::MessageStyle::YesNo); });
    EXPECT_TRUE(test::ProcessUntil([&] { return workerAnswer != 0; }));
    worker.join();
    EXPECT_EQ(workerAnswer, utils::MessageResult::Yes);

    EXPECT_EQ(Ask("file /m/rc.prb"), "ok");
    EXPECT_EQ(AskFileName({}), "/m/rc.prb");
    EXPECT_EQ(AskFileName({}), "");

    // The frame is disabled beforehand so that the later check proves the error path enables it
    // again.
    m_frame->setEnabled(false);
    EXPECT_EQ(Ask("throw"), "ok");
    // Five boxes so far: two Overwrite, one Done, the worker's Reload and the error box.
    ASSERT_EQ(m_hook->Boxes().size(), 5u);
    EXPECT_EQ(m_hook->Boxes().back().text, "Error:\ntest hook: a handler failed");
    EXPECT_TRUE(m_frame->isEnabled());
    const std::string state = Ask("state");
    EXPECT_NE(state.find("{\"text\":\"Error:\\ntest hook: a handler failed\",\"style\":0,\"answer\":1}"),
              std::string::npos)
        << state;

    // The mouse needs a view; the drags themselves are driven end to end.
    EXPECT_EQ(Ask("mouse press 10 20"), "error no view");
    EXPECT_EQ(Ask("mouse fly 10 20"), "error bad mouse arguments");
    EXPECT_EQ(Ask("mouse move ten 20"), "error bad mouse arguments");

    EXPECT_EQ(Ask("launch rockets"), "error unknown verb launch");
    // A verb added by a caller receives the rest of the line after its name, here "a b".
    m_hook->AddVerb("echo", [](const std::string& arguments) { return "ok " + arguments; });
    EXPECT_EQ(Ask("echo a b"), "ok a b");

    EXPECT_EQ(Ask("close"), "ok");
    EXPECT_TRUE(test::ProcessUntil([&] { return !m_frame->isVisible(); }));
}

// Builds one form for all the dialogs of the next test, which differ by id and caption. Expected
// texts name IDOK and IDCANCEL as 1 and 2.
DialogTemplate FormTemplate(int id, const std::string& caption)
{
    return {id,
            caption,
            {
                {100, ControlKind::Edit, "", 5, 5, 60, 12, true},
                {101, ControlKind::CheckBox, "Verbose", 5, 20, 60, 10, true},
                {102, ControlKind::Button, "Apply", 5, 35, 50, 14, true},
                {103, ControlKind::Label, "hidden", 5, 50, 50, 8, true},
                {IDOK, ControlKind::DefaultButton, "OK", 70, 5, 50, 14, true},
                {IDCANCEL, ControlKind::Button, "Cancel", 70, 22, 50, 14, false},
            }};
}

TEST_F(TestHookTest, DialogsAreListedAndTheTopmostOneIsDriven)
{
    EXPECT_EQ(Ask("press 1"), "error no dialog");

    // The dialogs are children of the frame but live on the stack; as locals they are destroyed
    // before the fixture deletes the frame, which would otherwise try to delete them too.
    CDialog first(FormTemplate(500, "First"), m_frame.get());
    first.GetDlgItem(102)->setEnabled(false);
    first.show();
    // A hidden control is left out of the listing, and press 103 below gets the same kind of
    // answer as the unknown id 77.
    first.GetDlgItem(103)->hide();
    const std::string state = Ask("state");
    EXPECT_NE(state.find("\"dialogs\":[{\"title\":\"First\",\"template\":500,\"modal\":false,\"controls\":{"
                         "\"100\":{\"text\":\"\",\"enabled\":true},"
                         "\"101\":{\"text\":\"Verbose\",\"enabled\":true,\"checked\":false},"
                         "\"102\":{\"text\":\"Apply\",\"enabled\":false},"
                         "\"1\":{\"text\":\"OK\",\"enabled\":true},"
                         "\"2\":{\"text\":\"Cancel\",\"enabled\":true}}}]"),
              std::string::npos)
        << state;

    const struct {
        const char* line;
        const char* answer;
    } errors[] = {
        {"press 102", "error disabled 102"}, {"press 100", "error not a button 100"},
        {"press 103", "error no control 103"}, {"press 77", "error no control 77"},
        {"press x", "error bad control id"}, {"check 101 2", "error bad check state"},
        {"check 100 1", "error not a button 100"}, {"set 102 Go", "error disabled 102"},
    };
    for (const auto& row : errors)
        EXPECT_EQ(Ask(row.line), row.answer) << row.line;

    // The text runs to the end of the line, so its spaces survive.
    EXPECT_EQ(Ask("set 100 twelve and more"), "ok");
    EXPECT_EQ(qobject_cast<QLineEdit*>(first.GetDlgItem(100))->text(), "twelve and more");
    int clicks = 0;
    QObject::connect(qobject_cast<QAbstractButton*>(first.GetDlgItem(101)), &QAbstractButton::clicked,
                     [&clicks] { ++clicks; });
    EXPECT_EQ(Ask("check 101 1"), "ok");
    EXPECT_EQ(Ask("check 101 1"), "ok");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(first.GetDlgItem(101))->isChecked());
    EXPECT_EQ(clicks, 1) << "a box already in the state is not clicked again";

    // The last dialog shown is on top, unless a modal one is open.
    CDialog second(FormTemplate(501, "Second"), m_frame.get());
    second.show();
    EXPECT_EQ(m_hook->TopmostDialog(), &second);
    CDialog modal(FormTemplate(502, "Modal"), m_frame.get());
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    // Second is raised and shown after the modal dialog, yet the modal one stays on top: modality
    // outranks the order of showing.
    second.raise();
    second.show();
    EXPECT_EQ(m_hook->TopmostDialog(), &modal);

    // 2 is IDCANCEL and goes to the modal dialog. The dialog may close after the reply, hence the
    // wait before its result is read.
    EXPECT_EQ(Ask("press 2"), "ok");
    EXPECT_TRUE(test::ProcessUntil([&] { return !modal.isVisible(); }));
    EXPECT_EQ(modal.result(), QDialog::Rejected);
    EXPECT_EQ(m_hook->TopmostDialog(), &second);
    // Hiding is enough to take a dialog out of the choice, which leaves First as the target of the
    // next press.
    second.hide();
    EXPECT_EQ(Ask("press 1"), "ok");
    EXPECT_TRUE(test::ProcessUntil([&] { return !first.isVisible(); }));
    EXPECT_EQ(first.result(), QDialog::Accepted);
    EXPECT_EQ(Ask("press 1"), "error no dialog");
}

// A dialog whose placeholder 302 became a tree of two branches, the second
// collapsed.
class CListsDialog : public CDialog {
public:
    explicit CListsDialog(QWidget* parent)
        : CDialog({510,
                   "Lists",
                   {{300, ControlKind::ListBox, "", 5, 5, 60, 40, true},
                    {301, ControlKind::DropDownList, "", 5, 50, 60, 12, true},
                    {302, ControlKind::ListBox, "", 70, 5, 60, 40, true},
                    {IDOK, ControlKind::DefaultButton, "OK", 70, 50, 50, 14, true}}},
                  parent)
    {
        qobject_cast<QListWidget*>(GetDlgItem(300))->addItems({"a", "b", "c"});
        qobject_cast<QComboBox*>(GetDlgItem(301))->addItems({"x", "y"});
        GetDlgItem(302)->hide();
        tree = new QTreeWidget(this);
        // Two branches with one child each, only the first expanded, give three visible rows: 0 is
        // one, 1 is one child, 2 is two.
        for (const char* name : {"one", "two"}) {
            auto* branch = new QTreeWidgetItem(tree, {name});
            new QTreeWidgetItem(branch, {QString(name) + " child"});
        }
        tree->topLevelItem(0)->setExpanded(true);
        // The tree takes over id 302, so lines that name 302 reach it and not the hidden list.
        ReplaceControl(302, tree);
    }
    QTreeWidget* tree;
};

TEST_F(TestHookTest, SelectRowsOfListsAndReadTheClipboard)
{
    CListsDialog dialog(m_frame.get());
    dialog.show();
    EXPECT_EQ(Ask("select 302 2"), "ok");
    EXPECT_EQ(dialog.tree->currentItem()->text(0).toStdString(), "two");
    // The child of the collapsed branch is not shown, so there is no row 3.
    EXPECT_EQ(Ask("select 302 3"), "error no row 3");
    // Several rows can be named: 1 and 0 are both selected and the first of them, row 1, becomes
    // the current item.
    EXPECT_EQ(Ask("select 302 1 0"), "ok");
    EXPECT_EQ(dialog.tree->currentItem()->text(0).toStdString(), "one child");
    EXPECT_EQ(dialog.tree->selectedItems().size(), 2);
    EXPECT_EQ(Ask("select 300 2"), "ok");
    EXPECT_EQ(qobject_cast<QListWidget*>(dialog.GetDlgItem(300))->currentRow(), 2);
    EXPECT_EQ(Ask("select 301 1"), "ok");
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.GetDlgItem(301))->currentIndex(), 1);
    // Id 1 is the OK button, which exists but is no list; id 9 does not exist.
    const struct {
        const char* line;
        const char* answer;
    } errors[] = {
        {"select 300", "error no rows"}, {"select 300 3", "error no row 3"}, {"select 301 -1", "error no row -1"},
        {"select 1 0", "error not a list 1"}, {"select 9 0", "error no control 9"},
    };
    for (const auto& row : errors)
        EXPECT_EQ(Ask(row.line), row.answer) << row.line;

    QGuiApplication::clipboard()->setText("a\tb\r\n\"c\"");
    // The reply is a JSON string, so tab, line ends and quotes come back escaped and the answer
    // stays on one line.
    EXPECT_EQ(Ask("clipboard"), "\"a\\tb\\r\\n\\\"c\\\"\"");
}

// Stands for the tree list, which takes part in the hook by invokable
// methods.
class CFakeRows : public QWidget {
    Q_OBJECT
public:
    // Returns a JSON array that state shows unchanged under rows. Cells are joined without
    // escaping, so their texts must not contain quotes or backslashes.
    Q_INVOKABLE QString HookRows() const { return "[{\"texts\":[\"" + cells.join("\",\"") + "\"]}]"; }
    Q_INVOKABLE bool HookSetCell(int row, int column, const QString& text)
    {
        // False for a row other than 0 or a column outside 0 to 1 becomes the reply error no cell.
        if (row != 0 || column < 0 || column >= cells.size())
            return false;
        cells[column] = text;
        return true;
    }
    Q_INVOKABLE bool HookSelectRow(int row) { return row == 0; }
    QStringList cells{"a", "b"};
};

// A dialog with its own controls, a tool bar and an embedded sheet whose
// pages reuse the dialog's id 400.
class CEmbeddingDialog : public CDialog {
public:
    explicit CEmbeddingDialog(QWidget* parent)
        : CDialog({520,
                   "Embedding",
                   {{400, ControlKind::Edit, "own", 5, 5, 60, 12, true},
                    {401, ControlKind::Placeholder, "", 5, 20, 60, 40, true},
                    {IDOK, ControlKind::DefaultButton, "OK", 70, 50, 50, 14, true}}},
                  parent)
    {
        sheet = new CPropertySheet("Pages", this);
        // As a plain widget the sheet is embedded in the dialog instead of opening as a window of
        // its own.
        sheet->setWindowFlags(Qt::Widget);
        // Both pages have an edit with id 400, the same id as the dialog's own edit, which makes
        // the hook choose among three.
        for (const char* text : {"first", "second"})
            sheet->AddPage(new CPropertyPage({530, text, {{400, ControlKind::Edit, text, 5, 5, 60, 12, true}}}));
        ReplacePlaceholder(401, sheet);
        rows = new CFakeRows;
        rows->setParent(this);
        ReplaceControl(402, rows);
        auto* bar = new QToolBar(this);
        QAction* action = bar->addAction("k");
        // The action's data carries the id that press looks for among tool bar actions.
        action->setData(6174);
        connect(action, &QAction::triggered, this, [this] { ++triggered; });
        QAction* disabled = bar->addAction("G");
        disabled->setData(6176);
        disabled->setEnabled(false);
    }
    CPropertySheet* sheet;
    CFakeRows* rows;
    int triggered = 0;
};

TEST_F(TestHookTest, EmbeddedPagesFirstToolBarCommandsCellsAndTabs)
{
    CEmbeddingDialog dialog(m_frame.get());
    dialog.show();
    ASSERT_TRUE(test::ProcessUntil([&] { return dialog.sheet->isVisible(); }));
    // A bare 400 means the edit on the page shown; the prefix d means the dialog's own one.
    EXPECT_EQ(Ask("set 400 page"), "ok");
    EXPECT_EQ(GetWindowTextUtf8(dialog.sheet->GetPage(0)->GetDlgItem(400)), "page");
    EXPECT_EQ(GetWindowTextUtf8(dialog.GetDlgItem(400)), "own");
    EXPECT_EQ(Ask("text 400"), "\"page\"");
    EXPECT_EQ(Ask("set d400 mine"), "ok");
    EXPECT_EQ(Ask("text d400"), "\"mine\"");
    EXPECT_EQ(Ask("text 999"), "error no control 999");
    EXPECT_EQ(GetWindowTextUtf8(dialog.GetDlgItem(400)), "mine");
    EXPECT_EQ(Ask("tab 1"), "ok");
    EXPECT_EQ(dialog.sheet->GetActiveIndex(), 1);
    EXPECT_EQ(Ask("set 400 other"), "ok");
    EXPECT_EQ(GetWindowTextUtf8(dialog.sheet->GetPage(1)->GetDlgItem(400)), "other");
    EXPECT_EQ(Ask("tab 2"), "error no tab 2");
    dialog.sheet->Tabs()->setTabEnabled(0, false);
    EXPECT_EQ(Ask("tab 0"), "error disabled tab 0");
    EXPECT_EQ(dialog.sheet->GetActiveIndex(), 1);
    dialog.sheet->Tabs()->setTabEnabled(0, true);
    EXPECT_EQ(Ask("press 6174"), "ok");
    EXPECT_TRUE(test::ProcessUntil([&] { return dialog.triggered == 1; }));
    EXPECT_EQ(Ask("press 6176"), "error disabled 6176");
    EXPECT_EQ(Ask("press 6177"), "error no control 6177");
    // The arguments are id, row and column, then text to the end of the line: cell 1 of row 0
    // becomes new text.
    EXPECT_EQ(Ask("cell 402 0 1 new text"), "ok");
    EXPECT_EQ(dialog.rows->cells[1].toStdString(), "new text");
    EXPECT_EQ(Ask("cell 402 3 0 x"), "error no cell 3 0");
    EXPECT_EQ(Ask("cell d400 0 0 x"), "error not a tree list d400");
    EXPECT_EQ(Ask("select 402 0"), "ok");
    EXPECT_EQ(Ask("select 402 1"), "error no row 1");
    const std::string state = Ask("state");
    EXPECT_NE(state.find("\"rows\":[{\"texts\":[\"a\",\"new text\"]}]"), std::string::npos) << state;
    EXPECT_NE(state.find("\"400\":{\"text\":\"other\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"d400\":{\"text\":\"mine\""), std::string::npos) << state;
}

TEST_F(TestHookTest, BoxesWithDetailsAreAnsweredFromTheQueueAndRecorded)
{
    EXPECT_EQ(Ask("answer 7"), "ok");
    // Mode 1 asks Yes or No and is recorded as style 4; the queued 7 is its No.
    EXPECT_EQ(AskMessageDetails({"Warning", "Update the text?", "line 1\nline 2", 1}), utils::MessageResult::No);
    // Without a queued answer: the first button.
    EXPECT_EQ(AskMessageDetails({"Note", "Done", "", 0}), utils::MessageResult::Ok);
    const std::string state = Ask("state");
    EXPECT_NE(state.find("\"boxes\":[{\"text\":\"Update the text?\",\"style\":4,\"answer\":7,"
                         "\"caption\":\"Warning\",\"details\":\"line 1\\nline 2\"},"),
              std::string::npos)
        << state;
}

// No hook is made in this test, so the details question falls back to the message sink, which gets
// text and details joined by a blank line.
TEST(MessageDetailsSeam, WithoutOneTheMessageSinkGetsMessageAndDetails)
{
    test::ScriptedBoxes boxes({utils::MessageResult::Yes});
    EXPECT_EQ(AskMessageDetails({"Warning", "Update?", "a differs", 1}), utils::MessageResult::Yes);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Update?\n\na differs"});
    const std::pair<int, unsigned int> styles[] = {
        {0, utils::MessageStyle::Ok}, {1, utils::MessageStyle::YesNo}, {2, utils::MessageStyle::YesNoCancel}};
    for (const auto& [mode, style] : styles)
        EXPECT_EQ(MessageDetailsStyle(mode), style) << mode;
}

TEST(JsonQuote, EscapesControlCharacters)
{
    // The byte 0x01 has no short escape and becomes a four-digit one, while the bytes of non-ASCII
    // letters pass unchanged.
    EXPECT_EQ(JsonQuote("a\"b\\c\nd\te\x01"), "\"a\\\"b\\\\c\\nd\\te\\u0001\"");
    EXPECT_EQ(JsonQuote("Grüße"), "\"Grüße\"");
}

// The mouse verb's words: which button, which modifiers and which events
// reach the view; a double click comes as its own event.
class CMouseRecordingView : public CView {
public:
    std::vector<std::string> events;

protected:
    void mousePressEvent(QMouseEvent* event) override { Record("press", *event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Record("release", *event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { Record("dblclick", *event); }
    void mouseMoveEvent(QMouseEvent* event) override { Record("move", *event); }

private:
    void Record(const char* what, const QMouseEvent& event)
    {
        std::string line = what;
        // Qt gives a move event no button, so a move is recorded without a button word.
        line += event.button() == Qt::RightButton ? " right" : event.button() == Qt::LeftButton ? " left" : "";
        line += " " + std::to_string(event.position().toPoint().x()) + "," +
                std::to_string(event.position().toPoint().y());
        // Modifiers are written in the fixed order ctrl, shift, alt, whatever order the line used.
        for (const auto& [flag, word] : {std::pair{Qt::ControlModifier, " ctrl"}, std::pair{Qt::ShiftModifier, " shift"},
                                         std::pair{Qt::AltModifier, " alt"}})
            if (event.modifiers() & flag)
                line += word;
        events.push_back(line);
    }
};

TEST(TestHookMouse, WordsGiveButtonsModifiersAndDoubleClicks)
{
    CMouseRecordingView view;
    view.resize(100, 100);
    std::vector<std::string> replies;
    CTestHook hook(*CApplication::Instance(), -1, [&replies](const std::string& line) { replies.push_back(line); });
    // The hook is declared after view and replies and so is destroyed first; its two callbacks
    // refer to them.
    hook.SetViewFinder([&view] { return &view; });
    struct Row {
        const char* line;
        const char* answer;
        std::vector<std::string> events;
    };
    // Left is the button when none is named. A dblclick line also sends the release, and
    // rightclick sends a press and a release; an unknown word sends nothing.
    const Row rows[] = {
        {"mouse press 10 20", "ok", {"press left 10,20"}},
        {"mouse move 12 22 ctrl shift", "ok", {"move 12,22 ctrl shift"}},
        {"mouse release 12 22 alt", "ok", {"release left 12,22 alt"}},
        {"mouse dblclick 5 6", "ok", {"dblclick left 5,6", "release left 5,6"}},
        {"mouse press 7 8 right ctrl", "ok", {"press right 7,8 ctrl"}},
        {"mouse release 7 8 right", "ok", {"release right 7,8"}},
        {"mouse dblclick 7 8 right", "ok", {"dblclick right 7,8", "release right 7,8"}},
        {"mouse rightclick 3 4 alt", "ok", {"press right 3,4 alt", "release right 3,4 alt"}},
        {"mouse press 1 1 middle", "error bad mouse arguments", {}},
        {"mouse click 1 1", "error bad mouse arguments", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        view.events.clear();
        const std::size_t before = replies.size();
        hook.HandleLine(row.line);
        ASSERT_TRUE(test::ProcessUntil([&] { return replies.size() > before; }));
        EXPECT_EQ(replies[before], row.answer);
        EXPECT_EQ(view.events, row.events);
    }
}

// Keys sent by the hook bring the text a keyboard gives them.
TEST(TestHookKeys, PrintableKeysBringTheirText)
{
    struct Row {
        const char* keys;
        const char* text;
    };
    // Shift gives the capital letter, while Ctrl, Alt and keys without a character give no text.
    for (const Row& row : {Row{"R", "r"}, Row{"Shift+R", "R"}, Row{"X", "x"}, Row{"Space", " "}, Row{"Ctrl+Z", ""},
                           Row{"Alt+Y", ""}, Row{"F1", ""}, Row{"Return", ""}, Row{"+", "+"}}) {
        SCOPED_TRACE(row.keys);
        const QKeySequence sequence = QKeySequence::fromString(row.keys);
        ASSERT_FALSE(sequence.isEmpty());
        EXPECT_EQ(KeyText(sequence[0]).toStdString(), row.text);
    }
}

}  // namespace

#include "test_test_hook.moc"
