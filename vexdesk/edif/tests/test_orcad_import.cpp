// The import commands on a problem text off screen: the overwrite question,
// the file dialogs, netlists that are refused, the netlister faked by small
// scripts, and the messages window.

#include "vexdesk/edif/NewPartDlg.h"
#include "vexdesk/edif/OrcadImport.h"
#include "vexdesk/edif/OrcadMessagesDlg.h"
#include "vexdesk/edif/OverwriteBuggyFileDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ScopedEnvironment.h"
#include "TempFolderTest.h"
#include "platform/Seams.h"
#include "platform/tests/TestSupport.h"
#include "vexdesk/text/InputDoc.h"

namespace {

using namespace vexdesk;
using namespace vexdesk::edif;
namespace fs = std::filesystem;

// A text that parses with one warning and no error.
const char* const kWarningText = "*: amp\r\n*SYSTEM;\r\nR1 a-0 = 1;\r\nSYSVAR a;\r\n*END;\r\n";
// The same system without the SYSVAR line, the text for tests in which no question may come up.
const char* const kCleanText = "*: amp\r\n*SYSTEM;\r\nR1 a-0 = 1;\r\n*END;\r\n";

// What a modal dialog of the command does, once it is shown.
using ModalStep = std::function<void(QWidget* dialog)>;

// Base of the command tests. SetUp replaces the file dialog and the host's callbacks with
// recorders, Run carries out one command while a timer works its modal dialogs, and the tests then
// compare the recorded requests, boxes, messages and progress keys with the document's text.
class OrcadImportCommands : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The seam hands back the handler it replaces; TearDown puts that one back, so that this
        // lambda, which holds this fixture's address, is not called after the test.
        previousFiles = platform::SetFileDialogSeam([this](const platform::FileDialogRequest& request) {
            requests.push_back(request);
            // Answers are used up from the front, one for each dialog. With none left the dialog
            // returns an empty path, which stands for a dialog closed without a choice.
            const std::string answer = answers.empty() ? std::string() : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return answer;
        });
        ASSERT_TRUE(document.OnNewDocument());
        document.SetPathName(Path("amp.prb"));
        host.paths = MakeOrcadMappingPaths(Path("data"), Path("program"));
        host.showMessages = [this](const std::vector<std::string>& lines) { shown.push_back(lines); };
        // Each progress item gets the next key, 1 for the first, and endProgress notes the keys it
        // receives. A test can so see that each item begun was also ended. The flag is kept so
        // that a test can set it in place of the user.
        host.beginProgress = [this](const std::string&, std::atomic<bool>* flag) {
            cancel = flag;
            return ++progressKeys;
        };
        host.endProgress = [this](int key) { ended.push_back(key); };
        fs::create_directories(Path("bin"));
        fs::create_directories(Path("tmp"));
    }
    void TearDown() override
    {
        platform::SetFileDialogSeam(previousFiles);
        TempFolderTest::TearDown();
    }

    void SetText(const std::string& text)
    {
        document.ReplaceText(text, nullptr, 0);
        // Setting the text up must not count as a change, or a later IsModified would say nothing
        // about the import.
        document.SetModifiedFlag(false);
    }

    // Runs the command; the steps act on the modal dialogs it shows, in
    // turn. A dialog beyond them is counted and cancelled.
    void Run(int command, std::vector<ModalStep> steps = {})
    {
        modalSeen = 0;
        unexpectedModals = 0;
        pendingSteps = std::move(steps);
        running = true;
        // Armed before the command, because the command does not return while a modal dialog is
        // open. The timer fires inside the dialog's own event loop and reaches it from there.
        WatchModals();
        if (command == 6102)
            ImportDosOrcad(document, host);
        else
            ImportWindowsOrcad(document, host);
        running = false;
        // One timer shot may still be pending when the command returns. It holds this fixture's
        // address, so events are processed until that shot has seen running false and cleared
        // watching.
        platform::test::ProcessUntil([this] { return !watching; });
    }

    // Writes a shell script into bin, makes it executable and returns its full path, ready to
    // serve as host.netlister.
    std::string Script(const std::string& name, const std::string& body)
    {
        const std::string path = Path("bin/" + name);
        // The unnamed stream is destroyed at the end of this statement, so the script is written
        // out and closed before it is made executable and run.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
        return path;
    }

    CProblemDoc document;
    OrcadImportHost host;
    std::vector<platform::FileDialogRequest> requests;
    std::vector<std::string> answers;
    std::vector<std::vector<std::string>> shown;
    std::atomic<bool>* cancel = nullptr;
    int progressKeys = 0;
    std::vector<int> ended;
    int modalSeen = 0;
    int unexpectedModals = 0;
    platform::test::ScriptedBoxes boxes;

private:
    // Looks for the next modal dialog while the command runs; each is met
    // once, in its own event loop.
    void WatchModals()
    {
        watching = true;
        // A single shot that arms its successor at the end, not a repeating timer: no further look
        // is taken while a step is still at work on its dialog.
        QTimer::singleShot(1, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // A dialog stays the active one over several looks while it closes, so the one already
            // handled is passed over.
            if (modal && modal != lastModal) {
                lastModal = modal;
                ++modalSeen;
                if (pendingSteps.empty()) {
                    ++unexpectedModals;
                    // The slot is called by name, since the class of a dialog that nobody expected
                    // is not known here.
                    QMetaObject::invokeMethod(modal, "reject");
                } else {
                    // Taken off the list before it runs, so each step serves one dialog and the
                    // next dialog gets the next step.
                    ModalStep step = std::move(pendingSteps.front());
                    pendingSteps.erase(pendingSteps.begin());
                    step(modal);
                }
            }
            if (running)
                WatchModals();
            else
                watching = false;
        });
    }

    std::vector<ModalStep> pendingSteps;
    // A QPointer turns null when its dialog is destroyed. With a plain pointer, a new dialog
    // created at the same address would be taken for the old one and left open.
    QPointer<QWidget> lastModal;
    bool running = false;
    bool watching = false;
    platform::FileDialogSeam previousFiles;
};

// The overwrite question's own actions.
ModalStep Choose(int radio, bool ok)
{
    // A radio of 0 clicks nothing and leaves the dialog's initial choice in place. Otherwise the
    // button is clicked first, and then OK or Cancel is called directly on the dialog.
    return [radio, ok](QWidget* dialog) {
        auto* question = dynamic_cast<COverwriteBuggyFileDlg*>(dialog);
        ASSERT_NE(question, nullptr);
        if (radio != 0)
            qobject_cast<QRadioButton*>(question->GetDlgItem(radio))->click();
        if (ok)
            question->OnOK();
        else
            question->OnCancel();
    };
}

// A step that double-clicks a radio button and calls neither OnOK nor OnCancel, so the dialog has
// to close through its own handling of the double click.
ModalStep DoubleClick(int radio)
{
    return [radio](QWidget* dialog) {
        auto* question = dynamic_cast<COverwriteBuggyFileDlg*>(dialog);
        ASSERT_NE(question, nullptr);
        QWidget* button = question->GetDlgItem(radio);
        // The middle of the button in its own coordinates: a button of 100 by 20 gives (50, 10).
        // The events also carry the same point in screen coordinates.
        const QPointF at(button->width() / 2.0, button->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // The released button is named as the cause, but the set of buttons still held is empty,
        // as Qt reports a real release.
        QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers at once, so the button has handled the press and the release before
        // the double click arrives, the order in which Qt reports real clicks.
        QCoreApplication::sendEvent(button, &press);
        QCoreApplication::sendEvent(button, &release);
        QCoreApplication::sendEvent(button, &twice);
    };
}

// Eight cases run under both commands. Going on takes the overwrite choice confirmed by OK or by a
// double click on it; the other choice, or Cancel after either one, stops the command before the
// file dialog. An error in the text is asked about just like a warning.
TEST_F(OrcadImportCommands, TheOverwriteQuestionComesBeforeTheFileDialogForAnyMessage)
{
    struct Case {
        const char* name;
        const char* text;
        ModalStep step;
        bool asked;
        // Whether the command gets as far as the file dialog.
        bool goesOn;
    };
    const Case cases[] = {
        {"clean text, no question", kCleanText, nullptr, false, true},
        {"warnings only: Cancel", kWarningText, Choose(0, false), true, false},
        {"second choice and OK", kWarningText, Choose(0, true), true, false},
        {"first choice and OK", kWarningText, Choose(COverwriteBuggyFileDlg::OverwriteId, true), true, true},
        {"first chosen, then Cancel", kWarningText, Choose(COverwriteBuggyFileDlg::OverwriteId, false), true, false},
        {"double click on the first", kWarningText, DoubleClick(COverwriteBuggyFileDlg::OverwriteId), true, true},
        {"double click on the second", kWarningText, DoubleClick(COverwriteBuggyFileDlg::CorrectFirstId), true, false},
        {"an error", "*: amp\r\n*SYSTEM;\r\nR1 a-0 = ;\r\n*END;\r\n", Choose(COverwriteBuggyFileDlg::OverwriteId, true), true, true},
    };
    for (const int command : {6103, 6102}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(command));
            SetText(c.text);
            // Cleared for each run, since the request count is checked per case. The message list
            // and the boxes are not cleared: they have to stay empty over all the runs.
            requests.clear();
            std::vector<ModalStep> steps;
            // A nullptr in the table makes an empty function, which counts as no step. A question
            // shown for such a case would then be cancelled and counted as unexpected.
            if (c.step)
                steps.push_back(c.step);
            Run(command, steps);
            EXPECT_EQ(modalSeen, c.asked ? 1 : 0);
            EXPECT_EQ(unexpectedModals, 0);
            // The file dialog answers nothing: the command ends there.
            EXPECT_EQ(requests.size(), c.goesOn ? 1u : 0u);
            EXPECT_EQ(document.GetText(), c.text);
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(boxes.texts.empty());
        }
    }
}

// The Windows command proposes a file named after the text, amp.edn for amp.prb, while the DOS
// command starts in the folder without a file name. The filters are pairs of description and
// pattern split by bars, with two bars at the end.
TEST_F(OrcadImportCommands, TheFileDialogsOfferTheNetlistKindsFromTheTextsFolder)
{
    SetText(kCleanText);
    // No answers are queued, so both commands end at their file dialog; the request is recorded
    // before that.
    Run(6103);
    Run(6102);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].title, "Open");
    EXPECT_EQ(requests[0].initialPath, Path("amp.edn"));
    EXPECT_EQ(requests[0].filter,
              "Netlist files for Windows OrCAD (.edn)|*.edn|All files (*.*)|*.*||");
    EXPECT_EQ(requests[1].initialPath, dir);
    EXPECT_EQ(requests[1].filter, "Diagram files for DOS OrCAD (.sch)|*.sch|Netlist files for DOS OrCAD (.net)|*.net|"
                                  "All files (*.*)|*.*||");
}

// Paths that give no readable netlist: missing, a folder, or a pipe. Each must end in exactly one
// box, with the text unchanged and no messages listed.
TEST_F(OrcadImportCommands, ANetlistThatCannotBeReadChangesNothing)
{
    SetText(kCleanText);
    // A pipe without a writer: a plain blocking open for reading would wait here for good. The
    // import has to find out the kind of file first, which the expected "not a regular file"
    // shows.
    ASSERT_EQ(::mkfifo(Path("pipe.edn").c_str(), 0600), 0);
    fs::create_directories(Path("folder.edn"));
    struct Case {
        int command;
        std::string path;
        // The beginning of the expected box. The reason that follows it comes from the system and
        // may differ, so it is not written down here.
        std::string box;
    };
    const Case cases[] = {
        {6103, Path("missing.edn"), "Failed to open netlist file\n" + Path("missing.edn") + ": cannot be opened: "},
        {6103, Path("folder.edn"), "Failed to open netlist file\n" + Path("folder.edn") + ": cannot be opened: "},
        {6103, Path("pipe.edn"), "Failed to open netlist file\n" + Path("pipe.edn") + ": not a regular file"},
        {6102, Path("missing.net"),
         "Failed to execute OrCAD NETLIST utility\nFailed to open netlist file\n" + Path("missing.net") + ": "},
        {6102, Path("pipe.edn"), "Failed to execute OrCAD NETLIST utility\nFailed to open netlist file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        boxes.texts.clear();
        answers = {c.path};
        Run(c.command);
        ASSERT_EQ(boxes.texts.size(), 1u);
        // A search backwards from position 0 can match at the very start alone, so a result of 0
        // means that the box begins with the expected text.
        EXPECT_EQ(boxes.texts[0].rfind(c.box, 0), 0u) << boxes.texts[0];
        EXPECT_EQ(document.GetText(), kCleanText);
        EXPECT_TRUE(shown.empty());
    }
}

// Two runs on a design file: in the first the netlister fails by itself, in the second the user
// cancels it. The failure gets a box and the cancel gets none, but both must end their progress
// item and leave neither a changed text nor temporary files.
TEST_F(OrcadImportCommands, AFailedOrCancelledNetlisterChangesNothing)
{
    SetText(kCleanText);
    std::ofstream(Path("amp.sch")) << "schematic";
    // Temporary files go to a folder of this test's own, so that the check for an empty folder at
    // the end sees what these runs left and nothing else.
    const ScopedEnvironment privateTmp("TMPDIR", Path("tmp").c_str());

    // The script writes an output file and then exits with 3. The exit status has to decide, even
    // though a netlist is there to be read.
    host.netlister = Script("status", "echo '(EDIF x)' > \"$2\"\nexit 3\n");
    answers = {Path("amp.sch")};
    Run(6102);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Failed to execute OrCAD NETLIST utility\nThe netlister ended with exit status 3");
    EXPECT_EQ(ended, std::vector<int>{1});

    boxes.texts.clear();
    const std::string pidFile = Path("pid");
    // The pid is written under another name and then moved, so the file the test waits for appears
    // complete in one step. With exec the sleep takes over the shell's process, so ending that
    // process leaves no sleep behind.
    host.netlister = Script("hang", "echo $$ > \"" + pidFile + ".new\"\nmv \"" + pidFile + ".new\" \"" + pidFile +
                                        "\"\nexec sleep 600\n");
    // The user's Cancel, once the netlister surely runs.
    host.wait = [this, pidFile] {
        // The flag is null until beginProgress has been called, and the pid file exists once the
        // script has started; both are needed before the cancel means anything.
        if (fs::exists(pidFile) && cancel)
            *cancel = true;
        // Takes care of pending events while the command waits, so timers such as the one of
        // WatchModals go on working.
        QCoreApplication::processEvents();
    };
    answers = {Path("amp.sch")};
    Run(6102);
    EXPECT_TRUE(boxes.texts.empty());
    // The first run ended key 1 and the cancelled one key 2, each exactly once.
    EXPECT_EQ(ended, (std::vector<int>{1, 2}));

    EXPECT_EQ(document.GetText(), kCleanText);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(fs::is_empty(Path("tmp")));
}

// The netlister succeeds, but isOpen says that the document has gone meanwhile. The command must
// then drop the result without a box, without messages and without touching the text.
TEST_F(OrcadImportCommands, ATextClosedWhileTheNetlisterRunsIsLeftAlone)
{
    SetText(kCleanText);
    std::ofstream(Path("amp.sch")) << "schematic";
    host.netlister = Script("ok", "echo '(EDIF x)' > \"$2\"\n");
    host.isOpen = [](const CInputDoc&) { return false; };
    answers = {Path("amp.sch")};
    Run(6102);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(document.GetText(), kCleanText);
}

// Reads a test file byte for byte, with no conversion of line ends. A file that cannot be opened
// gives an empty string, so a wrong name shows up later, as a failed import.
std::string ImportFixture(const std::string& name)
{
    std::ifstream in(std::string(EDIF_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two parts of a type that the table lacks.
const char* const kTrimNetlist = R"((edif trim (edifVersion 2 0 0) (status (comment "Trimmed"))
  (external parts (cell TRIM (view netlist (interface (port A) (port B)))))
  (library design (cell TOP (view netlist (interface)
    (contents
      (instance T1 (viewRef netlist (cellRef TRIM)) (property VALUE (string "1k")))
      (instance T2 (viewRef netlist (cellRef TRIM)) (property VALUE (string "2k")))
      (net IN (joined (portRef A (instanceRef T1))))
      (net MID (joined (portRef B (instanceRef T1)) (portRef A (instanceRef T2))))
      (net GND (joined (portRef B (instanceRef T2)))))))))
)";

// Adds what a complete import needs: a mapping table that knows the types R and C, and a text with
// the title "old" and an empty system. A part of another type makes the import ask.
class OrcadImportRuns : public OrcadImportCommands {
protected:
    void SetUp() override
    {
        OrcadImportCommands::SetUp();
        // An ofstream creates no folders, so they have to exist before the table is written.
        fs::create_directories(Path("program/template"));
        fs::create_directories(Path("data"));
        std::ofstream(host.paths.shipped) << "[Mapping]\nEntryCount=2\nEntry1=R,R\nEntry2=C,C\n";
        SetText("*: old\r\n*SYSTEM;\r\n*END;\r\n");
    }
    // The unnamed stream closes the file at the end of the statement, before the command opens it.
    void Netlist(const std::string& name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }
};

TEST_F(OrcadImportRuns, AFinishedRunReplacesTheTextAsOneUndoStepAndListsItsSummary)
{
    Netlist("amp.edn", ImportFixture("edif200_sub_top.edn"));
    answers = {Path("amp.edn")};
    Run(6103);
    // If the run was refused, the box's text is printed with the failure, as it tells the reason.
    ASSERT_EQ(shown.size(), 1u) << (boxes.texts.empty() ? "" : boxes.texts[0]);
    EXPECT_EQ(shown[0], std::vector<std::string>{"Conversion successfuly completed"});
    const std::string imported = document.GetText();
    // The text's own title stays.
    EXPECT_EQ(imported.rfind("*: old\r\n*SYSTEM;\r\nDEFMAC SUB :: \r\n", 0), 0u) << imported;
    EXPECT_NE(imported.find("X1 > @SUB CLK_IN,CLK_OUT;\r\n"), std::string::npos) << imported;
    EXPECT_TRUE(document.IsModified());
    // One step back to the text before.
    editkit::CCrystalTextBuffer& buffer = document.GetTextBuffer();
    ASSERT_TRUE(buffer.CanUndo());
    // A single Undo must bring back the whole old text. An import entered as several edits would
    // stop at some state in between.
    buffer.Undo();
    EXPECT_EQ(document.GetText(), "*: old\r\n*SYSTEM;\r\n*END;\r\n");
    EXPECT_EQ(unexpectedModals, 0);
}

// A large netlist's statements go into the text under a second pass of the
// progress item; Cancel there leaves the text as it was and says so.
TEST_F(OrcadImportRuns, ALargeImportHandsItsTextOverUnderTheProgressAndCancelLeavesTheText)
{
    // Builds a chain of resistors. Part n joins its pin 2 and pin 1 of part n-1 to net Nn, so N2
    // holds R2 pin 2 and R1 pin 1; N1 holds R1 pin 2 alone, and N0 takes pin 1 of the last part.
    std::string netlist = "(edif filter\n  (status (edifVersion 1 1 0) (edifLevel 0))\n  (library main\n"
                          "    (cell R (view netlist NETLIST (interface (define inout port 1) (define inout port 2))))\n"
                          "    (cell LADDER (view netlist NETLIST (interface)\n      (contents\n";
    int parts = 0;
    // Grows past LargeNetlistBytes by a margin, so the import treats the file as large whatever
    // the value of that constant.
    while (netlist.size() < LargeNetlistBytes + 1000) {
        ++parts;
        const std::string n = std::to_string(parts);
        netlist += "        (instance R NETLIST R" + n + " (property VALUE string \"1k\"))\n";
        netlist += "        (joined N" + n + " (qualify R" + n + " 2)";
        if (parts > 1)
            netlist += " (qualify R" + std::to_string(parts - 1) + " 1)";
        netlist += ")\n";
    }
    netlist += "        (joined N0 (qualify R" + std::to_string(parts) + " 1)))))))\n";
    Netlist("ladder.net", netlist);
    const std::string before = document.GetText();
    // The cancelled run comes first: it must leave the text unmodified, and the second run then
    // starts from the same state.
    for (const bool cancelHandOver : {true, false}) {
        SCOPED_TRACE(cancelHandOver);
        std::vector<std::string> passes;
        int handOverSteps = 0;
        // Stands in for the progress display: it notes the caption, then runs the work with a
        // report function whose false result asks for a stop. It refers to variables of this loop
        // turn, so Run must not be called with it after the loop.
        host.withProgress = [&](const std::string& text, const OrcadImportHost::Work& work) {
            passes.push_back(text);
            // The first call covers the reading of the netlist and the second the filling of the
            // text, and the cancel applies to the second alone.
            const bool handOver = passes.size() == 2;
            work([&](int) {
                if (handOver)
                    ++handOverSteps;
                return !(handOver && cancelHandOver);
            });
        };
        shown.clear();
        boxes.texts.clear();
        answers = {Path("ladder.net")};
        Run(6102);
        EXPECT_EQ(passes, std::vector<std::string>(2, "Importing ladder.net"));
        EXPECT_GE(handOverSteps, 1);
        ASSERT_EQ(shown.size(), 1u);
        if (cancelHandOver) {
            // Unlike a cancel while the netlister runs, this one is reported in a box.
            EXPECT_EQ(boxes.texts, std::vector<std::string>{"Conversion from OrCAD failed:\nInterrupted on user's request"});
            EXPECT_EQ(document.GetText(), before);
            EXPECT_FALSE(document.IsModified());
            // Nothing to redo shows that the text was not filled and then taken back by an undo.
            EXPECT_FALSE(document.GetTextBuffer().CanRedo());
            continue;
        }
        EXPECT_TRUE(boxes.texts.empty());
        const std::string imported = document.GetText();
        // The last part is in the text, so the statements arrived to the end.
        EXPECT_NE(imported.find("R" + std::to_string(parts) + " "), std::string::npos);
        ASSERT_TRUE(document.GetTextBuffer().Undo());
        EXPECT_EQ(document.GetText(), before);
    }
}

// Two ways to fail: errors met during the run are listed in the messages window with a closing
// summary, while a run that cannot go on ends in a box with no list. The text stays as it was in
// both.
TEST_F(OrcadImportRuns, RunsWithErrorsOrAnEarlyEndLeaveTheText)
{
    struct Case {
        int command;
        const char* file;
        const char* fixture;
        // A message expected in the list, else the box's text.
        const char* line;
        const char* box;
    };
    const Case cases[] = {
        {6103, "unannotated.edn", "edif200_unannotated.edn", "Part 'R?' is not annotated", nullptr},
        {6103, "missing.edn", "edif200_missing_cell.edn",
         "Library declaration not found in netlist file - uncheck 'do not create external library declaration' option "
         "in netlist dialog",
         nullptr},
        {6102, "version.net", "edif110_version200.edn", nullptr,
         "Conversion from OrCAD failed:\nEDIF version 2.0.0 not supported"},
        {6102, "undefined.net", "edif110_undefined_symbol.edn", "Cannot create instance of undefined symbol", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        shown.clear();
        boxes.texts.clear();
        Netlist(c.file, ImportFixture(c.fixture));
        answers = {Path(c.file)};
        Run(c.command);
        EXPECT_EQ(document.GetText(), "*: old\r\n*SYSTEM;\r\n*END;\r\n");
        EXPECT_FALSE(document.IsModified());
        if (c.box) {
            EXPECT_EQ(boxes.texts, std::vector<std::string>{c.box});
            EXPECT_TRUE(shown.empty());
            continue;
        }
        EXPECT_TRUE(boxes.texts.empty());
        ASSERT_EQ(shown.size(), 1u);
        const std::vector<std::string>& lines = shown[0];
        // At least one message and the summary line after it.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
        EXPECT_NE(lines.back().find("error(s)"), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("no changes were made"), std::string::npos) << lines.back();
    }
}

// T1 and T2 share the unknown type TRIM, yet one step is supplied: a second question would be
// counted in unexpectedModals. The answer must serve both parts and be written to the user's
// table.
TEST_F(OrcadImportRuns, APartTypeTheTableLacksIsAskedOnceAndKept)
{
    Netlist("trim.edn", kTrimNetlist);
    answers = {Path("trim.edn")};
    Run(6103, {[](QWidget* dialog) {
        auto* question = dynamic_cast<CNewPartDlg*>(dialog);
        ASSERT_NE(question, nullptr);
        qobject_cast<QRadioButton*>(question->GetDlgItem(newpartid::Element))->click();
        auto* list = qobject_cast<QTreeWidget*>(question->GetDlgItem(newpartid::ElementList));
        // An element has to be selected before OK. The first one in the list is R, as the
        // statements expected below show.
        list->setCurrentItem(list->topLevelItem(0));
        question->OnOK();
    }});
    EXPECT_EQ(modalSeen, 1);
    EXPECT_EQ(unexpectedModals, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].back(), "Conversion successfuly completed");
    const std::string text = document.GetText();
    // T1 has pin A on IN and pin B on MID, which gives IN-MID. T2 runs from MID to GND, and the
    // net GND is written as node 0, which gives MID-0.
    EXPECT_NE(text.find("T1 > R IN-MID = 1k;\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("T2 > R MID-0 = 2k;\r\n"), std::string::npos) << text;
    std::ifstream table(host.paths.user);
    std::ostringstream stored;
    stored << table.rdbuf();
    // The search starts at the equals sign, so the number of the new entry does not matter.
    EXPECT_NE(stored.str().find("=TRIM,R"), std::string::npos) << stored.str();

    // The next import knows the type.
    Run(6103);
    EXPECT_EQ(modalSeen, 0);
}

TEST_F(OrcadImportRuns, ADesignGoesThroughTheNetlisterIntoTheText)
{
    std::ofstream(Path("amp.sch")) << "schematic";
    Netlist("flat.edf", ImportFixture("edif110_flat.edn"));
    const ScopedEnvironment privateTmp("TMPDIR", Path("tmp").c_str());
    // The script checks how it is called: its own folder as the current one, the design first, the
    // output path second, then /s and FLATEDIF, four arguments in all. Each mismatch has its own
    // exit status, 7, 8 or 9, which the box would then show.
    host.netlister = Script("netlist", "[ \"$(pwd)\" = \"" + Path("bin") + "\" ] || exit 7\n"
                                       "[ \"$1\" = \"" + Path("amp.sch") + "\" ] || exit 8\n"
                                       "[ \"$3 $4 $#\" = \"/s FLATEDIF 4\" ] || exit 9\n"
                                       "cp \"" + Path("flat.edf") + "\" \"$2\"\n");
    answers = {Path("amp.sch")};
    Run(6102);
    // The streamed part is evaluated only when the check fails, so the empty list is not indexed
    // on success.
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].back(), "Conversion successfuly completed");
    EXPECT_EQ(document.GetText(),
              "*: old\r\n*SYSTEM;\r\nR1 > R CLK_IN-CLK_OUT = 10k;\r\nC1 > C CLK_OUT-0 = 100n;\r\n*END;\r\n");
    EXPECT_EQ(ended, std::vector<int>{1});
    EXPECT_TRUE(fs::is_empty(Path("tmp")));
}

TEST(OrcadMessagesWindow, ListsTheLinesFillsItsClientAreaAndCloseGoesToItsOwner)
{
    COrcadMessagesDlg window;
    window.SetLines({"one", "two"});
    // The second call must replace the lines of the first, not add to them.
    window.SetLines({"Part 'R?' is not annotated", "1 error(s), 0 warning(s), no changes were made"});
    EXPECT_EQ(window.Lines(), (std::vector<std::string>{"Part 'R?' is not annotated",
                                                        "1 error(s), 0 warning(s), no changes were made"}));
    window.show();
    window.resize(300, 120);
    QCoreApplication::processEvents();
    // The list keeps a margin of 2 on each side: a window of 300 by 120 gives a list of 296 by 116
    // at (2, 2). The events were processed first so that the resize has taken effect.
    EXPECT_EQ(window.List()->geometry(), window.rect().adjusted(2, 2, -2, -2));

    // With no handler set, close simply hides the window.
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.show();
    int closes = 0;
    window.SetCloseHandler([&closes] { ++closes; });
    window.close();
    window.reject();
    // Closing and rejecting both go to the handler, once each.
    EXPECT_EQ(closes, 2);
    // The owner decides; the window itself stays.
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
