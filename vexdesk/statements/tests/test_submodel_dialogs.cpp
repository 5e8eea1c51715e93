/*
 * Drives the submodel dialog and the system parameters dialog through their controls and checks
 * the statement text that results. The fixture sets up a temporary model folder, the caches, the
 * text and file services and a message sink, and takes them down again after each test. Tests
 * parse a problem text, hand the system and an in-memory document to a dialog through a context,
 * wait until it is initialised, then edit cells and read the preview. Dialogs that block are
 * answered by a timer that has to be armed before they open.
 */
#include "vexdesk/statements/InsertModuleDlg.h"
#include "vexdesk/statements/SystemParametersDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "ScopedEnvironment.h"
#include "TempFolderTest.h"
#include "ViewedProblem.h"
#include "language/Parser.h"
#include "language/ParserHost.h"
#include "language/ParseResults.h"
#include "platform/tests/TestSupport.h"
#include "utils/MessageSink.h"
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/files/FileListServices.h"
#include "vexdesk/statements/StatementCommands.h"
#include "vexdesk/statements/StatementDialogs.h"
#include "vexdesk/statements/TabBarEx.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ModelViewerDialog.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/TreeListCtrl.h"
#include "vexdesk/statements/tests/ModelFoldersFake.h"

namespace {

using namespace vexdesk;
namespace fs = std::filesystem;

class CFakeDocument : public IStatementDocument {
public:
    CFakeDocument(std::string text, std::string path) : text(std::move(text)), path(std::move(path)) {}
    std::string GetText() const override { return text; }
    std::string GetPathName() const override { return path; }
    bool IsSubmodel() const override { return false; }
    bool ReplaceRange(int from, int to, const std::string& inserted) override
    {
        // The range is half open: from equal to to inserts without removing anything, and to may
        // equal the length, which appends. A reversed range or one past the end is refused and
        // leaves the text as it was.
        if (from < 0 || to < from || to > static_cast<int>(text.size()))
            return false;
        text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), inserted);
        return true;
    }
    // ReplaceRange does not set this flag, so a test that finds it true knows that SetModified was
    // called as well.
    void SetModified() override { modified = true; }
    std::string text;
    std::string path;
    bool modified = false;
};

// The system of a parse of the text with one reference for the caller.
CSystemInfo* ParseSystemOf(const std::string& text, const std::string& path)
{
    CProblemInfo* problem = ParseProblemText(text, path.c_str());
    CSystemInfo* system = problem->system;
    // The system takes its own reference before the problem is let go, because it has to outlive
    // the problem that owns it here.
    system->AddRef();
    // The problem is held across SafeDelete and released last, the same order as for a problem
    // that is kept for longer.
    problem->AddRef();
    problem->SafeDelete();
    problem->Release();
    return system;
}

// Gives back the reference that ParseSystemOf handed over. The tests declare it before the dialog,
// and locals are destroyed in reverse order, so the system outlives the dialog whose context
// points to it.
struct Held {
    CSystemInfo* info;
    ~Held()
    {
        if (info)
            info->Release();
    }
};

using CFolders = CModelFoldersFake;

// Answers the next modal dialog once.
void WhenModal(std::function<void(QWidget*)> step)
{
    // Polls every 5 ms because the caller is about to block in the modal dialog's own event loop,
    // where timers still run. It has to be armed before the dialog opens, and it goes on polling
    // until a modal widget appears.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            // The step runs from a later event, after this handler has returned, since it usually
            // closes the dialog. It is captured by value because the timer, and this lambda with
            // it, may be deleted by then.
            QTimer::singleShot(0, [step, modal] { step(modal); });
        }
    });
    timer->start(5);
}

class SubmodelDialogsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        models = Path("models");
        fs::create_directories(models + "/sub");
        std::ofstream(models + "/sub/amp.mod") << ":: Amplifier\n"
                                                  "amp in, :: input\n"
                                                  "    out, :: output\n"
                                                  "    ref / :: reference\n"
                                                  "    GAIN = 1; :: voltage gain\n"
                                                  "E1 out, ref = GAIN*in;\nEO@;\n";
        // The PDF shares the base name of amp.mod, and it is what enables the ViewPdf button for
        // "amp"; the local LDIV has none, so the button is disabled there.
        std::ofstream(models + "/sub/amp.pdf") << "%PDF";
        fs::create_directories(Path("doc"));
        environment.folders = {models};
        caches = std::make_unique<CInfoCaches>(environment);
        host = std::make_unique<CParserHostScope>(caches.get());
        services.caches = caches.get();
        // The services and the sink that were installed before are kept, so that TearDown can put
        // them back for other tests in the process.
        previousText = SetTextServices(&services);
        previousFiles = files::SetFileListServices(&environment);
        RegisterStatementDialogs();
        // Messages are collected and answered with Ok, so no message box holds up a test, and a
        // test can check what was reported.
        previousSink = utils::SetMessageSink([this](const std::string& text, unsigned, unsigned) {
            messages.push_back(text);
            return utils::MessageResult::Ok;
        });
    }
    void TearDown() override
    {
        // The global hooks go back first, while the objects they point to still exist: the text
        // services hold a pointer to the caches that are destroyed below.
        utils::SetMessageSink(previousSink);
        files::SetFileListServices(previousFiles);
        SetTextServices(previousText);
        // Tests run after these in one process expect no dialog of these kinds.
        for (const int kind : {StatementKind::Element, StatementKind::InductiveCoupling, StatementKind::BasicBlock,
                               StatementKind::Equation, StatementKind::Event, StatementKind::Function})
            RegisterStatementDialog(kind, nullptr);
        // The host was built on a raw pointer to the caches, so it has to go before them.
        host.reset();
        caches.reset();
        TempFolderTest::TearDown();
    }

    // The dialog inserting before the document's "*END", shown and ready.
    static bool ShowBeforeEnd(CInsertModuleDlg& dialog, CFakeDocument& document, const Held& held)
    {
        // The outermost system serves as both model and current system. The text must contain
        // "*END", since a failed search would turn into the offset -1.
        StatementContext context;
        context.document = &document;
        context.modelInfo = held.info;
        context.currentSystem = held.info;
        context.documentOffset = static_cast<int>(document.text.find("*END"));
        dialog.SetContext(context);
        dialog.show();
        // Initialisation is not finished when show returns, so events are processed until it is.
        // Reading the tree or the preview sooner could meet half-filled pages.
        return platform::test::ProcessUntil([&] { return dialog.IsInitialised(); });
    }

    std::string models;
    // Declared before the caches and the host, so it is destroyed after them; the caches are built
    // on it.
    CFolders environment;
    std::unique_ptr<CInfoCaches> caches;
    std::unique_ptr<CParserHostScope> host;
    CPlainTextServices services;
    ITextServices* previousText = nullptr;
    files::IFileListServices* previousFiles = nullptr;
    utils::MessageSink previousSink;
    std::vector<std::string> messages;
    // Member initialisers run before SetUp, so the configuration folder is already redirected when
    // the dialogs are registered, and the user's own settings stay out of the tests.
    ScopedEnvironment config{"XDG_CONFIG_HOME", (testing::TempDir() + "submodel_dialogs_config").c_str()};
};

// Holds one local submodel, LDIV, with two poles and RT defaulting to 47k. The model "amp" comes
// from the model folder instead, so the two sources can be told apart. Several tests insert a use
// before "*END".
const char* const kProblem =
    "*SYSTEM;\r\n"
    "DEFMAC :: Local divider\r\n"
    "LDIV top, mid / RT = 47k;\r\n"
    "R1 top, mid = RT;\r\nEO@;\r\n"
    "E1 in = 1;\r\n"
    "R1 in, out = 1k;\r\n"
    "*END;\r\n";

std::string Preview(CInsertModuleDlg& dialog)
{
    auto* preview = qobject_cast<QLabel*>(dialog.GetDlgItem(stmtid::Preview));
    return preview ? preview->text().toStdString() : std::string();
}

// The id must belong to a QLineEdit, as the cast is not checked. Note that setText emits
// textChanged but not textEdited, so a page reacting to the latter alone would not notice these
// edits.
void SetEdit(platform::CDialogForm& form, int id, const std::string& text)
{
    qobject_cast<QLineEdit*>(form.GetDlgItem(id))->setText(QString::fromStdString(text));
}

QAction* ToolAction(CInsertModuleDlg& dialog, int command)
{
    // Actions are matched by the command number in their data. One without data, such as a
    // separator, reads as 0. The callers use the result at once, so ask for commands that the tool
    // bar has.
    for (QAction* action : dialog.ToolBar()->actions())
        if (action->data().toInt() == command)
            return action;
    return nullptr;
}

TEST_F(SubmodelDialogsTest, InsertSubmodelPicksComposesAndEnablesTabs)
{
    const std::string path = Path("doc/p.prb");
    CFakeDocument document(kProblem, path);
    const Held held{ParseSystemOf(kProblem, path)};
    ASSERT_EQ(held.info->GetErrorCount(), 0) << held.info->GetMessageText(0);
    CInsertModuleDlg dialog;
    ASSERT_TRUE(ShowBeforeEnd(dialog, document, held));

    // Embedded models first, then the model folder; the document's folder
    // holds no submodel.
    QTreeWidget* tree = dialog.Properties().Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString(), "Embedded Models");
    // At first the root is current and no submodel is picked, which is why the two later tabs and
    // the PDF button are disabled.
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_FALSE(dialog.Tabs()->isTabEnabled(1));
    EXPECT_FALSE(dialog.Tabs()->isTabEnabled(2));
    EXPECT_FALSE(ToolAction(dialog, modulecmd::ViewPdf)->isEnabled());

    SetEdit(dialog.Properties(), moduleid::InstanceName, "X1");
    SetEdit(dialog.Properties(), moduleid::Type, "amp");
    EXPECT_EQ(dialog.Properties().SelectedName(), "amp");
    EXPECT_TRUE(dialog.Tabs()->isTabEnabled(1));
    EXPECT_TRUE(dialog.Tabs()->isTabEnabled(2));
    EXPECT_TRUE(ToolAction(dialog, modulecmd::ViewPdf)->isEnabled());
    EXPECT_TRUE(ToolAction(dialog, modulecmd::ViewText)->isEnabled());
    // Three poles without nodes still give two commas, so that each node typed later keeps its
    // position.
    EXPECT_EQ(Preview(dialog), "X1 > @amp ,,;");

    CTreeListCtrl* poles = dialog.Interface().ListCtrl();
    ASSERT_EQ(poles->GetItemCount(), 3);
    for (const auto& [row, node] : {std::pair{0, "in"}, std::pair{1, "out"}, std::pair{2, "0"}})
        ASSERT_TRUE(poles->HookSetCell(row, 1, node));
    CTreeListCtrl* parameters = dialog.Parameters().ListCtrl();
    ASSERT_EQ(parameters->GetItemCount(), 1);
    ASSERT_TRUE(parameters->HookSetCell(0, 1, "10"));
    EXPECT_EQ(Preview(dialog), "X1 > @amp in,out,0 / GAIN=10;");
    // Column 1, the value, is bold while it differs from the default: 10 against 1 here. Typing
    // the default again resets it to -1 and drops the value from the statement.
    EXPECT_EQ(parameters->Model().FirstRow()->boldColumn, 1);
    ASSERT_TRUE(parameters->HookSetCell(0, 1, "1"));
    EXPECT_EQ(parameters->Model().FirstRow()->boldColumn, -1);
    EXPECT_EQ(Preview(dialog), "X1 > @amp in,out,0;");

    // Clearing the name drops " > "; a local submodel is found among the
    // embedded ones, and the pages follow the selection.
    SetEdit(dialog.Properties(), moduleid::InstanceName, "");
    // The lookup ignores case, but the statement takes the declared spelling, hence "@LDIV". Its
    // two empty poles leave one comma, and RT is at its default and so is not written.
    SetEdit(dialog.Properties(), moduleid::Type, "ldiv");
    EXPECT_EQ(tree->currentItem()->text(0).toStdString(), "Embedded Models");
    EXPECT_EQ(dialog.Properties().SelectedName(), "LDIV");
    EXPECT_EQ(poles->GetItemCount(), 2);
    EXPECT_EQ(Preview(dialog), "@LDIV ,;");
    EXPECT_FALSE(ToolAction(dialog, modulecmd::ViewPdf)->isEnabled());

    // A type that names nothing leaves the selection.
    SetEdit(dialog.Properties(), moduleid::Type, "nothing");
    EXPECT_EQ(dialog.Properties().SelectedName(), "LDIV");
    dialog.close();
}

// The text the read-only submodel window shows for the tool-bar button;
// "(none)" when no window opened.
std::string ViewedText(CInsertModuleDlg& dialog)
{
    std::string shown = "(none)";
    // The step may write to the local by reference because trigger below does not return until the
    // viewer is closed.
    WhenModal([&shown](QWidget* modal) {
        auto* viewer = qobject_cast<CModelViewerDialog*>(modal);
        if (!viewer)
            return;
        shown = viewer->GetDocument() ? viewer->GetDocument()->GetText() : std::string("(empty)");
        viewer->EndDialog(platform::IDCANCEL);
    });
    // Triggering a disabled QAction does nothing, which would leave the timer waiting for some
    // later dialog. Callers therefore assert that the button is enabled first.
    ToolAction(dialog, modulecmd::ViewText)->trigger();
    return shown;
}

TEST_F(SubmodelDialogsTest, SubmodelTextShowsTheFileOrTheLocalDeclaration)
{
    const std::string path = Path("doc/v.prb");
    // Binary mode keeps the CRLF line ends, so the file matches the parsed text byte for byte and
    // the positions of the local declaration fit both.
    std::ofstream(path, std::ios::binary) << kProblem;
    CFakeDocument document(kProblem, path);
    const Held held{ParseSystemOf(kProblem, path)};
    CInsertModuleDlg dialog;
    ASSERT_TRUE(ShowBeforeEnd(dialog, document, held));
    // Nothing picked: nothing to show.
    EXPECT_FALSE(ToolAction(dialog, modulecmd::ViewText)->isEnabled());

    SetEdit(dialog.Properties(), moduleid::Type, "amp");
    ASSERT_TRUE(ToolAction(dialog, modulecmd::ViewText)->isEnabled());
    std::string file = ViewedText(dialog);
    // The model file was written in text mode, so carriage returns are removed to make the
    // comparison independent of the platform's line ends.
    std::erase(file, '\r');
    EXPECT_EQ(file, ":: Amplifier\namp in, :: input\n    out, :: output\n    ref / :: reference\n"
                    "    GAIN = 1; :: voltage gain\nE1 out, ref = GAIN*in;\nEO@;\n");

    // A local one: its declaration in the document, without the keyword.
    SetEdit(dialog.Properties(), moduleid::Type, "ldiv");
    ASSERT_TRUE(ToolAction(dialog, modulecmd::ViewText)->isEnabled());
    EXPECT_EQ(ViewedText(dialog), " :: Local divider\r\nLDIV top, mid / RT = 47k;\r\nR1 top, mid = RT;\r\nEO@;");

    // A text never saved has no file to show a local submodel from.
    document.path.clear();
    // Clearing the path of the fake tells the dialog nothing, so the tool bar has to be refreshed
    // by hand.
    dialog.UpdateToolBar();
    EXPECT_FALSE(ToolAction(dialog, modulecmd::ViewText)->isEnabled());
    dialog.close();
}

TEST_F(SubmodelDialogsTest, EditStatementStartsFromTheStatement)
{
    const std::string text = std::string(kProblem).insert(std::string(kProblem).find("*END"),
                                                          "D1 > @LDIV in, out / &cat.x, RT = 10k;\r\n");
    const std::string path = Path("doc/p.prb");
    CFakeDocument document(text, path);
    const Held held{ParseSystemOf(text, path)};
    // One past the start lands inside the name "D1", so the lookup is tried within the statement
    // and not on its edge.
    const ItemAt item = held.info->FindItemAt(static_cast<int>(text.find("D1 >")) + 1);
    ASSERT_EQ(item.ref.kind, skInstance);
    ASSERT_TRUE(IsEditableItem(item));
    // Edit Statement replaces the whole statement.
    const EditTarget target = FindEditTarget(*held.info, text, static_cast<int>(text.find("D1 >")) + 1);
    ASSERT_GE(target.start, 0);
    EXPECT_EQ(text.substr(static_cast<std::size_t>(target.start), static_cast<std::size_t>(target.end - target.start)),
              "D1 > @LDIV in, out / &cat.x, RT = 10k;");
    std::unique_ptr<CSupportDlg> created = CreateEditDialog(nullptr, item);
    auto* dialog = dynamic_cast<CInsertModuleDlg*>(created.get());
    ASSERT_NE(dialog, nullptr);
    StatementContext context;
    context.document = &document;
    context.modelInfo = held.info;
    context.currentSystem = item.system;
    dialog->SetContext(context);
    dialog->show();
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return dialog->IsInitialised(); }));
    EXPECT_EQ(dialog->Properties().SelectedName(), "LDIV");
    EXPECT_EQ(dialog->Interface().Nodes(), (std::vector<std::string>{"in", "out"}));
    EXPECT_EQ(dialog->Parameters().Values(), (std::vector<std::string>{"10k"}));
    // The preview is composed anew from the fields, so the spaces after the commas are gone. RT is
    // written because 10k differs from the default 47k.
    EXPECT_EQ(Preview(*dialog), "D1 > @LDIV in,out / &cat.x,RT=10k;");
    // Edit mode lasts for the first fill only.
    SetEdit(dialog->Properties(), moduleid::Type, "amp");
    SetEdit(dialog->Properties(), moduleid::Type, "ldiv");
    EXPECT_EQ(dialog->Interface().Nodes(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(dialog->Parameters().Values(), (std::vector<std::string>{"47k"}));
    dialog->close();
}

TEST_F(SubmodelDialogsTest, AnUnnamedUseEditsWithoutAName)
{
    const std::string text = std::string(kProblem).insert(std::string(kProblem).find("*END"), "@LDIV in, out;\r\n");
    const Held held{ParseSystemOf(text, Path("doc/p.prb"))};
    // The offset points into the name behind "@". The target found from there must span the
    // statement from "@" to the semicolon, without the line end.
    const EditTarget target = FindEditTarget(*held.info, text, static_cast<int>(text.find("@LDIV")) + 2);
    ASSERT_EQ(target.item.ref.kind, skInstance);
    EXPECT_EQ(text.substr(static_cast<std::size_t>(target.start), static_cast<std::size_t>(target.end - target.start)),
              "@LDIV in, out;");
    const InstanceRecord* instance = held.info->GetSubmodelInstance(target.item.ref);
    ASSERT_NE(instance, nullptr);
    const SubmodelUseEditData data = EditDataOf(*held.info, *instance);
    EXPECT_EQ(data.instanceName, "");
}

// Edit Statement closed with OK: a dialog in which nothing changed leaves the
// statement as written; a change keeps the submodel's spelling.
TEST_F(SubmodelDialogsTest, EditStatementRewritesOnlyAChangedStatement)
{
    struct Case {
        const char* written;
        std::function<void(CInsertModuleDlg&)> change;  // none: OK at once
        const char* expected;
    };
    // In the first three rows the odd spacing and "GAIN = 1.0" must survive, though composing
    // would change them. In the others one change recomposes the whole statement: setting the name
    // turns "@ AMP in, out, 0;" into "X1 > @AMP in,out,0;".
    const std::vector<Case> cases = {
        {"@ AMP in, out, 0;", nullptr, "@ AMP in, out, 0;"},
        {"X1 > @Amp  in,out , 0 / GAIN = 1.0;", nullptr, "X1 > @Amp  in,out , 0 / GAIN = 1.0;"},
        {"D1 > @ ldiv in, out / RT = 10k;", nullptr, "D1 > @ ldiv in, out / RT = 10k;"},
        {"@ AMP in, out, 0;", [](CInsertModuleDlg& dialog) { SetEdit(dialog.Properties(), moduleid::InstanceName, "X1"); },
         "X1 > @AMP in,out,0;"},
        {"D1 > @ ldiv in, out / RT = 10k;",
         [](CInsertModuleDlg& dialog) { ASSERT_TRUE(dialog.Parameters().ListCtrl()->HookSetCell(0, 1, "22k")); },
         "D1 > @ldiv in,out / RT=22k;"},
        // Another submodel is written as the list names it.
        {"@ AMP in, out, 0;",
         [](CInsertModuleDlg& dialog) {
             SetEdit(dialog.Properties(), moduleid::Type, "ldiv");
             ASSERT_TRUE(dialog.Interface().ListCtrl()->HookSetCell(0, 1, "in"));
             ASSERT_TRUE(dialog.Interface().ListCtrl()->HookSetCell(1, 1, "out"));
         },
         "@LDIV in,out;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string text = std::string(kProblem).insert(std::string(kProblem).find("*END"),
                                                              std::string(c.written) + "\r\n");
        ViewedProblem problem(text);
        problem.Caret(static_cast<int>(text.find(c.written)) + 1);
        bool opened = false;
        // Armed before EditStatement, which blocks until its dialog closes. A failed assertion
        // here leaves just the lambda, and if no dialog appears the step never runs, so the flag
        // is checked afterwards.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<CInsertModuleDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            opened = true;
            if (c.change)
                c.change(*dialog);
            dialog->OnOK();
            // If OK is refused the dialog stays up, and rejecting it lets EditStatement return.
            // The case then fails on the text comparison instead of hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        EditStatement(*problem.view);
        EXPECT_TRUE(opened);
        EXPECT_EQ(problem.document.GetText(), std::string(text).replace(text.find(c.written),
                                                                          std::string(c.written).size(), c.expected));
    }
    // The streamed text is evaluated only when the check fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// The Parameters page starts each row from the value the statement gives the
// parameter: the named catalogue component's, else the default; only values
// that differ from it are written.
TEST_F(SubmodelDialogsTest, ParametersShowTheCatalogueComponentsValues)
{
    // A1, A2 and A4 give GAIN in different notations, while A3 gives just OFFSET, which "amp" does
    // not have, so GAIN falls back to its default 1 there.
    std::ofstream(models + "/parts.cat") << "A1 GAIN = 5;\nA2 GAIN = 1k;\nA3 OFFSET = 2;\nA4 GAIN = 22n;\n";
    const std::string path = Path("doc/p.prb");
    CFakeDocument document(kProblem, path);
    const Held held{ParseSystemOf(kProblem, path)};
    CInsertModuleDlg dialog;
    ASSERT_TRUE(ShowBeforeEnd(dialog, document, held));
    SetEdit(dialog.Properties(), moduleid::Type, "amp");
    CTreeListCtrl* rows = dialog.Parameters().ListCtrl();
    ASSERT_EQ(rows->GetItemCount(), 1);
    struct Step {
        const char* catalog;  // null: left as it is
        const char* typed;    // null: no value typed
        const char* shown;
        int image;
        const char* statement;
    };
    // The steps build on each other within one dialog. Typing 1 over A1's 5 is a change and is
    // written; typing 5 again equals the component's value, so the row counts as untouched and
    // shows 1000 when A2 is named next. The later 7 differs and stays through both changes of
    // reference.
    const Step steps[] = {
        {"parts.a1", nullptr, "5", -1, "@amp ,, / &parts.a1;"},
        // The default differs from the component's value, so it is written.
        {nullptr, "1", "1", 1, "@amp ,, / &parts.a1,GAIN=1;"},
        {nullptr, "5", "5", -1, "@amp ,, / &parts.a1;"},
        // A row left alone follows the component named next.
        {"parts.a2", nullptr, "1000", -1, "@amp ,, / &parts.a2;"},
        {"parts.a4", nullptr, "2.2e-08", -1, "@amp ,, / &parts.a4;"},
        {"parts.a3", nullptr, "1", -1, "@amp ,, / &parts.a3;"},
        {"parts.none", nullptr, "1", -1, "@amp ,, / &parts.none;"},
        // A value the user typed stays.
        {nullptr, "7", "7", 1, "@amp ,, / &parts.none,GAIN=7;"},
        {"parts.a1", nullptr, "7", 1, "@amp ,, / &parts.a1,GAIN=7;"},
        {"", nullptr, "7", 1, "@amp ,, / GAIN=7;"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.catalog ? step.catalog : "-") + " " + (step.typed ? step.typed : "-"));
        // Null leaves the reference alone, whereas an empty string clears it, as the last step
        // does.
        if (step.catalog)
            SetEdit(dialog.Parameters(), moduleid::Catalog, step.catalog);
        if (step.typed) {
            ASSERT_TRUE(rows->HookSetCell(0, 1, step.typed));
        }
        EXPECT_EQ(dialog.Parameters().Values(), std::vector<std::string>{step.shown});
        EXPECT_EQ(rows->Model().FirstRow()->boldColumn, step.image);
        EXPECT_EQ(Preview(dialog), step.statement);
    }
    dialog.close();

    // Editing a statement that names a component starts from its values.
    const std::string text =
        std::string(kProblem).insert(std::string(kProblem).find("*END"), "X2 > @amp in, out, 0 / &parts.a2;\r\n");
    const Held edited{ParseSystemOf(text, path)};
    const EditTarget target = FindEditTarget(*edited.info, text, static_cast<int>(text.find("X2")));
    ASSERT_EQ(target.item.ref.kind, skInstance);
    std::unique_ptr<CSupportDlg> created = CreateEditDialog(nullptr, target.item);
    auto* editor = dynamic_cast<CInsertModuleDlg*>(created.get());
    ASSERT_NE(editor, nullptr);
    StatementContext context;
    context.document = &document;
    context.modelInfo = edited.info;
    context.currentSystem = target.item.system;
    context.documentOffset = target.start;
    editor->SetContext(context);
    editor->show();
    ASSERT_TRUE(platform::test::ProcessUntil([&] { return editor->IsInitialised(); }));
    // GAIN starts from A2's 1k, shown as 1000, and not from the default 1. Since it equals the
    // component's value, the preview names the component alone.
    EXPECT_EQ(editor->Parameters().Values(), std::vector<std::string>{"1000"});
    EXPECT_EQ(Preview(*editor), "X2 > @amp in,out,0 / &parts.a2;");
    editor->close();
}

// Leaving the Parameters page checks the catalogue reference; a catalogue
// beside the problem is one the compiler finds, so it is accepted there too.
TEST_F(SubmodelDialogsTest, LeavingParametersAcceptsACatalogueBesideTheProblem)
{
    // The catalogue lies in the problem's own folder and not in the model folder, so it can be
    // found only by way of the document's path.
    std::ofstream(Path("doc/local.cat")) << "B1 GAIN = 3;\n";
    const std::string path = Path("doc/p.prb");
    CFakeDocument document(kProblem, path);
    const Held held{ParseSystemOf(kProblem, path)};
    CInsertModuleDlg dialog;
    ASSERT_TRUE(ShowBeforeEnd(dialog, document, held));
    SetEdit(dialog.Properties(), moduleid::Type, "amp");
    dialog.Sheet()->SetActivePage(2);
    // The three references cover a component that exists, one missing from an existing catalogue,
    // and a catalogue that does not exist. The last two show the default 1 and are refused.
    for (const auto& [reference, accepted, shown] :
         {std::tuple{"local.b1", true, "3"}, std::tuple{"local.b2", false, "1"}, std::tuple{"none.b1", false, "1"}}) {
        SCOPED_TRACE(reference);
        // Emptied in each round, so that a message belongs to the reference being tried: accepted
        // means none, refused means at least one.
        messages.clear();
        SetEdit(dialog.Parameters(), moduleid::Catalog, reference);
        EXPECT_EQ(dialog.Parameters().Values(), std::vector<std::string>{shown});
        EXPECT_EQ(dialog.Parameters().UpdateData(true), accepted);
        EXPECT_EQ(messages.empty(), accepted);
    }
    dialog.close();
}

TEST_F(SubmodelDialogsTest, NoSubmodelsAnywhereEndsTheDialog)
{
    // The folder "doc" exists but holds no model, and the text declares no submodel, so neither
    // source has anything to offer.
    environment.folders = {Path("doc")};
    const std::string text = "*SYSTEM;\r\nR1 a, 0 = 1;\r\n*END;\r\n";
    CFakeDocument document(text, Path("doc/p.prb"));
    const Held held{ParseSystemOf(text, document.path)};
    CInsertModuleDlg dialog;
    StatementContext context;
    context.document = &document;
    context.modelInfo = held.info;
    context.currentSystem = held.info;
    dialog.SetContext(context);
    // DoModal has to return by itself after the message; no step is armed to close the dialog.
    EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(messages, (std::vector<std::string>{"There are no submodels available"}));
}

// System Parameters over a text in memory, parsed anew at every request.
class SystemParametersDlgTest : public SubmodelDialogsTest {
protected:
    CSystemParametersDlg::Parse ParseOf(CFakeDocument& document)
    {
        // The document is captured by reference and must outlive the dialog. Reading its text at
        // call time lets a reparse see a definition that was just inserted. Each call hands over a
        // system with one reference.
        return [&document] { return ParseSystemOf(document.text, document.path); };
    }
};

TEST_F(SystemParametersDlgTest, OkWritesTheEditedCells)
{
    CFakeDocument document("*SYSTEM;\r\na = 5; b = 6;\r\nR1 x, 0 = a;\r\n*END;\r\n", Path("doc/p.prb"));
    CSystemParametersDlg dialog(document, ParseOf(document));
    dialog.show();
    CTreeListCtrl* table = dialog.Table();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetItemCount(), 2);
    ASSERT_TRUE(table->HookSetCell(0, 1, "7"));
    // Column 2 is the comment. It is written behind "a = 7;" and runs to the end of the line, so
    // "b = 6;" has to move to a line of its own or it would become part of the comment.
    ASSERT_TRUE(table->HookSetCell(0, 2, "gain"));
    // The name is not edited in place.
    EXPECT_FALSE(table->Model().IsColumnEditable(0));
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), platform::IDOK);
    EXPECT_EQ(dialog.BuildText(), "*SYSTEM;\r\na = 7; :: gain\r\nb = 6;\r\nR1 x, 0 = a;\r\n*END;\r\n");
}

TEST_F(SystemParametersDlgTest, AValueThatIsNoExpressionKeepsTheDialogOpen)
{
    CFakeDocument document("*SYSTEM;\r\na = 5;\r\n*END;\r\n", Path("doc/p.prb"));
    CSystemParametersDlg dialog(document, ParseOf(document));
    dialog.show();
    // The operand after the plus is missing. OK must then report one message, stay open and build
    // no text.
    ASSERT_TRUE(dialog.Table()->HookSetCell(0, 1, "5 +"));
    dialog.OnOK();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(dialog.BuildText().empty());
}

// New among definitions that are not plain numbers: the row lands where
// the reparse lists the definition, so OK writes each value into its own.
TEST_F(SystemParametersDlgTest, NewRowPairsWithItsDefinition)
{
    CFakeDocument document("*SYSTEM;\r\na = 1;\r\nk = 2*a;\r\nb = 3;\r\nR1 x, 0 = k;\r\n*END;\r\n", Path("doc/p.prb"));
    CSystemParametersDlg dialog(document, ParseOf(document));
    dialog.show();
    // AddParameter opens the equation dialog modally, so the answer has to be armed first.
    WhenModal([](QWidget* modal) {
        auto* equation = qobject_cast<CInsertEquationDlg*>(modal);
        ASSERT_NE(equation, nullptr);
        SetEdit(*equation, 1106, "c");
        SetEdit(*equation, stmtid::ValueEdit, "4");
        equation->OnOK();
    });
    dialog.AddParameter();
    // The new line goes directly into the document, after "a = 1;" and before "k = 2*a;". The rows
    // are then a, c, k and b, which makes c row 1 and b row 3.
    EXPECT_EQ(document.text, "*SYSTEM;\r\na = 1;\r\nc = 4;\r\nk = 2*a;\r\nb = 3;\r\nR1 x, 0 = k;\r\n*END;\r\n");
    EXPECT_TRUE(document.modified);
    const std::vector<ParameterRow> rows = dialog.Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].name, "c");
    // Both new values are longer than the old ones and the later row is edited first. A row paired
    // with the wrong definition, or a position not adjusted for the other replacement, would show
    // in the final text.
    ASSERT_TRUE(dialog.Table()->HookSetCell(3, 1, "30"));
    ASSERT_TRUE(dialog.Table()->HookSetCell(1, 1, "40"));
    dialog.OnOK();
    EXPECT_EQ(dialog.BuildText(),
              "*SYSTEM;\r\na = 1;\r\nc = 40;\r\nk = 2*a;\r\nb = 30;\r\nR1 x, 0 = k;\r\n*END;\r\n");
}

}  // namespace
