/*
 * Checks the settings sheet on two levels: the page models run over a bare CTreeListModel, and the
 * whole CPrefsSheet is opened through ShowOptions. In the sheet tests a callback plays the user:
 * it shows the sheet, edits controls by id and returns IDOK or IDCANCEL as the dialog's answer.
 * Tests that depend on stored values write them before the sheet opens, and afterwards read back
 * what OK or Cancel left in the settings. The steps that follow an accepted sheet are replaced by
 * recorders, so that their order can be compared, and message boxes are collected as texts.
 */
#include "vexdesk/shell/PrefsSheet.h"

#include "ShellTestSupport.h"
#include "utils/SettingsStore.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vexdesk {
namespace {

using test::TempFolder;

// Holds ModelCount and the numbered folder values such as Model1.
const std::string kDirs = std::string(ProgramKey) + "\\Settings\\Dirs";

std::string MakeProgram(const TempFolder& folder, const std::string& name)
{
    const std::string path = folder / name;
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // mode changes. The parent folder must exist already, since ofstream creates none. The execute
    // bits set next are what makes the file pass as a command.
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

// Fills a line edit or an editable combo box; for an id that is neither, nothing happens. setText
// emits textChanged but not textEdited, so a page sees these edits only if it listens to the
// former.
void SetText(platform::CDialogForm& form, int id, const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(form.GetDlgItem(id)))
        edit->setText(QString::fromStdString(text));
    else if (auto* combo = qobject_cast<QComboBox*>(form.GetDlgItem(id)))
        combo->setEditText(QString::fromStdString(text));
}

// Reads line edits only. A combo box or a missing control gives an empty string, so comparing with
// "" would not prove that the control is there.
std::string Text(platform::CDialogForm& form, int id)
{
    auto* edit = qobject_cast<QLineEdit*>(form.GetDlgItem(id));
    return edit ? edit->text().toStdString() : std::string();
}

// OK pressed, the sheet's answer as DoModal would give it.
int PressOk(CPrefsSheet& sheet)
{
    // The sheet is shown but not run as a modal dialog, so the outcome is taken from result(). A
    // refused OK leaves that at its initial Rejected, which comes back as IDCANCEL.
    sheet.OnOK();
    return sheet.result() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

TEST(PrefsFolders, RowsAreTrimmedAndEmptyOnesDropped)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b", "/a/b"},   {"/a/b/", "/a/b"},     {"C:\\data\\", "C:\\data"}, {"  /a b  ", "/a b"},
        {" /x\\ ", "/x\\"}, {"\\", ""},            {" \t\r\n", ""},          {"/", "/"},
        {"", ""},           {"/lib\\\\", "/lib\\"},
    };
    for (const auto& [row, stored] : cases)
        EXPECT_EQ(StoredFolderText(row), stored) << row;

    TempFolder folder;
    WriteModelFolders({"  ", "/one/", "\\", " /two "});
    // Two of the four rows survive, and the count includes the program's own folder, which makes
    // 3. Rows that are all blank therefore still leave 1.
    EXPECT_EQ(utils::ReadRegistryDword(kDirs, "ModelCount", 0), 3u);
    // The first entry is built from the folder passed in and is not one of the rows written above.
    EXPECT_EQ(ReadModelFolders("/prog"), (std::vector<std::string>{"/prog/submodels", "/one", "/two"}));
    WriteModelFolders({" "});
    EXPECT_EQ(utils::ReadRegistryDword(kDirs, "ModelCount", 0), 1u);
}

TEST(PrefsTools, RowsEditedThroughTheFields)
{
    CTreeListModel list;
    CToolsPageModel page(list);
    EXPECT_FALSE(page.FieldsEnabled());
    // A new row is selected at once and titled "command". The setters below write to the selected
    // row, so without a selection there would be nothing for them to edit.
    page.NewRow();
    EXPECT_TRUE(page.FieldsEnabled());
    ASSERT_NE(list.GetSelectedItem(), nullptr);
    EXPECT_EQ(list.GetSelectedItem()->GetText(), "command");
    page.SetCommand("/bin/a");
    page.SetArgument("$(FilePath)");
    page.SetFolder("$(FileDir)");
    page.NewRow();
    list.GetSelectedItem()->SetText("second");
    page.SetModal(true);
    // A new row never marked stays empty, which counts as not modal.
    EXPECT_EQ(page.Tools(), (std::vector<UserTool>{{"command", "/bin/a", "$(FilePath)", "$(FileDir)", ""},
                                                  {"second", "", "", "", "yes"}}));

    // The selection travels with the moved row, so repeated calls act on "second". At the top a
    // further move up changes nothing.
    page.MoveRowUp();
    EXPECT_EQ(page.Tools()[0].title, "second");
    page.MoveRowUp();
    EXPECT_EQ(page.Tools()[0].title, "second");
    page.MoveRowDown();
    EXPECT_EQ(page.Tools()[1].title, "second");
    EXPECT_TRUE(page.GetFields().modal);

    // Delete on the last row selects the one before; on the only row none.
    page.DeleteRow();
    ASSERT_NE(list.GetSelectedItem(), nullptr);
    // "second" is gone and the selection is on the first row again, whose empty modal text reads
    // as false.
    EXPECT_EQ(page.GetFields(), (CToolsPageModel::Fields{"/bin/a", "$(FilePath)", "$(FileDir)", false}));
    page.DeleteRow();
    EXPECT_EQ(list.GetSelectedItem(), nullptr);
    EXPECT_FALSE(page.FieldsEnabled());
    EXPECT_EQ(page.GetFields(), CToolsPageModel::Fields{});
}

TEST(PrefsTools, CommandsMustBeExecutableAsWrittenOrInTheInitialFolder)
{
    TempFolder folder;
    const std::string program = MakeProgram(folder, "tool");
    std::ofstream(folder / "plain.txt") << "x";
    struct Case {
        UserTool tool;
        bool valid;
    };
    // A relative command is looked for in its initial folder and not on the search path, so "sh"
    // is refused. Macros are not expanded for the check, so "$(FileDir)" leads to no folder in
    // which "tool" could be found. A folder is refused although it exists.
    const std::vector<Case> cases = {
        {{"abs", program, "", "", ""}, true},
        {{"in folder", "tool", "", folder.Path().string(), ""}, true},
        {{"search path only", "sh", "", "", ""}, false},
        {{"macro folder", "tool", "", "$(FileDir)", ""}, false},
        {{"not executable", folder / "plain.txt", "", "", ""}, false},
        {{"folder", folder.Path().string(), "", "", ""}, false},
        {{"empty", "", "", folder.Path().string(), ""}, false},
    };
    for (const Case& c : cases) {
        CTreeListModel list;
        CToolsPageModel page(list);
        // The valid row comes first, so the search has to pass over it and return the faulty row
        // itself, not just any row.
        page.Fill({{"good", program, "", "", ""}, c.tool});
        CTreeListItem* invalid = page.FindInvalidTool();
        EXPECT_EQ(invalid == nullptr, c.valid) << c.tool.title;
        if (invalid) {
            EXPECT_EQ(invalid->GetText(), c.tool.title);
        }
    }
}

TEST(PrefsTools, MacrosReplaceTheSelection)
{
    // Each row is text, selection start, selection end, expected text and expected caret. The end
    // is exclusive: 1 to 2 in "abc" replaces the "b". The macro has 11 characters, so the caret
    // lands at start + 11. In the last row the end, 9, lies past the text and is cut to its
    // length, giving 2 + 11 = 13.
    const std::vector<std::tuple<std::string, int, int, std::string, int>> cases = {
        {"", 0, 0, "$(FileName)", 11},
        {"abc", 1, 2, "a$(FileName)c", 12},
        {"abc", 3, 3, "abc$(FileName)", 14},
        {"abc", 2, 9, "ab$(FileName)", 13},
    };
    for (const auto& [text, start, end, result, caret] : cases) {
        const auto [got, at] = CToolsPageModel::InsertMacro(text, start, end, "$(FileName)");
        EXPECT_EQ(got, result);
        EXPECT_EQ(at, caret);
    }
}

TEST(PrefsFolders, TheHeadingNeverMovesNorGoes)
{
    CTreeListModel list;
    CDirsPageModel page(list);
    page.Fill({"/prog/submodels"});
    // With the heading selected, deleting and moving must both do nothing, which leaves the one
    // row counted below.
    list.SelectItem(list.FirstRow(), 0, false, false);
    page.DeleteRow();
    page.MoveRowDown();
    EXPECT_EQ(list.GetItemCount(), 1);
    page.NewRow();
    // Rows() leaves the heading out but keeps empty rows; those are dropped when the folders are
    // written.
    EXPECT_EQ(page.Rows(), std::vector<std::string>{""});
    list.GetSelectedItem()->SetText("/a");
    page.NewRow();
    list.GetSelectedItem()->SetText("/b");
    // The row after the heading is "/a". Moving it up would put it above the heading, so the order
    // stays as it was, while the move down after it does swap the two.
    list.SelectItem(list.FirstRow()->next, 0, false, false);
    page.MoveRowUp();
    EXPECT_EQ(page.Rows(), (std::vector<std::string>{"/a", "/b"}));
    page.MoveRowDown();
    EXPECT_EQ(page.Rows(), (std::vector<std::string>{"/b", "/a"}));
    page.DeleteRow();
    EXPECT_EQ(page.Rows(), (std::vector<std::string>{"/b"}));
    // "/a" was the last row, so the selection falls back to the one before it.
    EXPECT_EQ(list.GetSelectedItem()->GetText(), "/b");
    EXPECT_EQ(list.FirstRow()->kind, CTreeListItem::Heading);
}

// Gives the sheet tests a QApplication, without which no widget can be created, and a problem
// folder that exists. OK refuses a missing problem folder, so without it a sheet would stay open
// for a reason unrelated to the test.
class PrefsSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        std::filesystem::create_directories(folder.Path() / "data");
        WriteSetting(setting::DataDir, folder / "data");
    }
    // The steps capture this fixture, so they must not be called after the test has ended. Each
    // one appends its name to steps_, which thereby keeps the order of the calls.
    OptionsSteps RecordingSteps()
    {
        OptionsSteps steps;
        steps.clearInfoCaches = [this] { steps_.push_back("caches"); };
        steps.reloadAutosave = [this] { steps_.push_back("autosave"); };
        steps.reparseDocuments = [this] { steps_.push_back("reparse"); };
        steps.updateResultViews = [this] { steps_.push_back("results"); };
        return steps;
    }
    TempFolder folder;
    std::vector<std::string> steps_;
};

// The help lists the sheet's pages, no more and no fewer.
TEST(PrefsHelp, TheHelpNamesTheSheetsPagesAndNoOthers)
{
    test::EnsureApplication();
    CPrefsSheet sheet;
    std::vector<std::string> tabs;
    // The ampersand marks a tab's shortcut letter and does not appear in the help's text.
    for (int i = 0; i < sheet.Tabs()->count(); ++i)
        tabs.push_back(sheet.Tabs()->tabText(i).remove('&').toStdString());
    std::ifstream in(MORVEX_SOURCE_DIR "/help/books/guide/dialogs.html");
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable help file gives an empty page, so the anchor is not found and the test stops
    // at the next line.
    const std::size_t start = page.find("id=\"d3152\"");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = page.find("</table>", start);
    // Each page's row after the sheet's own: its name in bold.
    std::vector<std::string> named;
    // Starting at the first row end after the anchor skips the sheet's own row. A search that
    // finds nothing gives npos, the largest value, so it fails the comparison with the table's end
    // and the loop stops.
    for (std::size_t at = page.find("</tr>", start); at < end;) {
        const std::size_t bold = page.find("<b>", at);
        if (bold >= end)
            break;
        const std::size_t close = page.find("</b>", bold);
        named.push_back(page.substr(bold + 3, close - bold - 3));
        at = close;
    }
    // Comparing the whole lists also requires the help to name the pages in the order of the tabs.
    EXPECT_EQ(named, tabs);
}

TEST_F(PrefsSheetTest, OkWritesEverythingAndThenTheDocumentsFollow)
{
    const std::string program = MakeProgram(folder, "tool");
    WriteUserTools({{"One", program, "$(FilePath)", "", "yes"}, {"Two", program, "", "", "no"}});
    // A count of 3 stands for the program's own folder and two rows. Only Model1 is written, so
    // the second row shows up empty on the Folders page.
    utils::WriteRegistryDword(kDirs, "ModelCount", 3);
    utils::WriteRegistryString(kDirs, "Model1", "/lib/one");
    WriteSettingInt(setting::AutosaveFreq, 45);
    test::RecordedBoxes boxes;

    const bool ok = ShowOptions(nullptr, "/prog", RecordingSteps(), [&](CPrefsSheet& sheet) {
        sheet.show();
        CPrefsEditorPage& editor = *sheet.EditorPage();
        EXPECT_EQ(sheet.ActivePageIndex(), prefspage::Editor);
        EXPECT_EQ(Text(editor, prefsid::AutosavePeriod), "45");
        EXPECT_EQ(Text(editor, prefsid::FormatWidth), "60");

        // The range is checked on OK; the sheet stays on the page.
        for (const char* refused : {"19", "5001", "x"}) {
            SetText(editor, prefsid::AutosavePeriod, refused);
            EXPECT_EQ(PressOk(sheet), platform::IDCANCEL) << refused;
            EXPECT_TRUE(sheet.isVisible());
        }
        // 19 and 5001 lie just outside the two ends of the range, and text that is no number gets
        // a message of its own.
        EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Please enter an integer between 20 and 5000.",
                                                         "Please enter an integer between 20 and 5000.",
                                                         "Please enter an integer."}));
        SetText(editor, prefsid::AutosavePeriod, "20");

        sheet.SetActivePageIndex(prefspage::Tools);
        CPrefsToolsPage& tools = *sheet.ToolsPage();
        EXPECT_EQ(tools.List()->GetItemCount(), 2);
        EXPECT_EQ(Text(tools, prefsid::ToolArgument), "$(FilePath)");
        // The first tool is selected when the page opens, so "One" moves below "Two" and the new
        // row follows "One". This gives the order Two, One, command that is read back after OK.
        tools.OnRowCommand(MoveRowDownCommand);
        tools.OnRowCommand(NewRowCommand);
        SetText(tools, prefsid::ToolCommand, program);

        sheet.SetActivePageIndex(prefspage::Folders);
        CPrefsDirsPage& dirs = *sheet.DirsPage();
        EXPECT_EQ(dirs.Model().Rows(), (std::vector<std::string>{"/lib/one", ""}));
        // The heading is current: the new row comes right below it.
        dirs.OnRowCommand(NewRowCommand);
        dirs.List()->GetSelectedItem()->SetText(" /lib/two/");
        return PressOk(sheet);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(GetSettingInt(setting::AutosaveFreq), 20);
    // Setting 0 keeps the index of the page that was active at OK; the next sheet opens on it.
    EXPECT_EQ(GetSettingInt(0), prefspage::Folders);
    const std::vector<UserTool> tools = ReadUserTools();
    ASSERT_EQ(tools.size(), 3u);
    EXPECT_EQ(tools[0].title, "Two");
    EXPECT_EQ(tools[1].title, "One");
    EXPECT_EQ(tools[2].title, "command");
    EXPECT_EQ(tools[2].command, program);
    // The new row stands first without its blanks and slash, and the empty row has been dropped.
    EXPECT_EQ(ReadModelFolders("/prog"), (std::vector<std::string>{"/prog/submodels", "/lib/two", "/lib/one"}));
    // The order matters here as much as the set: the caches are cleared before the documents are
    // parsed again, and the result views come last.
    EXPECT_EQ(steps_, (std::vector<std::string>{"caches", "autosave", "reparse", "results"}));
}

TEST_F(PrefsSheetTest, CancelWritesNothingAndRecordThreeOpensTools)
{
    WriteSettingInt(0, prefspage::Tools);
    // Read after the page index has been written, so a difference at the end can only come from
    // the sheet.
    const std::string before = test::ReadAll(utils::GetSettingsFilePath(ProgramKey));
    const bool ok = ShowOptions(nullptr, "/prog", RecordingSteps(), [&](CPrefsSheet& sheet) {
        sheet.show();
        EXPECT_EQ(sheet.ActivePageIndex(), prefspage::Tools);
        // No tools: the fields wait for a row.
        EXPECT_FALSE(sheet.ToolsPage()->GetDlgItem(prefsid::ToolCommand)->isEnabled());
        EXPECT_TRUE(sheet.ToolsPage()->GetDlgItem(prefsid::ToolModal)->isEnabled());
        sheet.ToolsPage()->OnRowCommand(NewRowCommand);
        EXPECT_TRUE(sheet.ToolsPage()->GetDlgItem(prefsid::ToolCommand)->isEnabled());
        // An edit on a page that is not the active one must be dropped by Cancel as well.
        SetText(*sheet.EditorPage(), prefsid::AutosavePeriod, "300");
        return platform::IDCANCEL;
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(test::ReadAll(utils::GetSettingsFilePath(ProgramKey)), before);

    // Index 1 is the Plot page; any other stored index opens the Editor page.
    WriteSettingInt(0, prefspage::Plot);
    ShowOptions(nullptr, "/prog", {}, [](CPrefsSheet& sheet) {
        sheet.show();
        EXPECT_EQ(sheet.ActivePageIndex(), prefspage::Plot);
        return platform::IDCANCEL;
    });
    WriteSettingInt(0, 7);
    ShowOptions(nullptr, "/prog", {}, [](CPrefsSheet& sheet) {
        sheet.show();
        EXPECT_EQ(sheet.ActivePageIndex(), prefspage::Editor);
        return platform::IDCANCEL;
    });
}

TEST_F(PrefsSheetTest, AFailingPageKeepsTheSheetOpenOnIt)
{
    WriteUserTools({{"Broken", folder / "nothing", "", "", ""}});
    test::RecordedBoxes boxes;
    ShowOptions(nullptr, "/prog", {}, [&](CPrefsSheet& sheet) {
        sheet.show();
        sheet.SetActivePageIndex(prefspage::Tools);
        // Leaving the page checks it.
        sheet.SetActivePageIndex(prefspage::Folders);
        EXPECT_EQ(sheet.ActivePageIndex(), prefspage::Tools);
        // The division binds tighter than the additions, so the path is put together first and
        // then joined to the message.
        EXPECT_EQ(boxes.texts.back(), "In menu item 'Broken', the command\n" + folder / "nothing" + " is invalid.");

        // With its one faulty row deleted the page passes its check, and the switch that was
        // refused before now succeeds.
        sheet.ToolsPage()->OnRowCommand(DeleteRowCommand);
        sheet.SetActivePageIndex(prefspage::Folders);
        EXPECT_EQ(sheet.ActivePageIndex(), prefspage::Folders);
        SetText(*sheet.DirsPage(), prefsid::ProblemFolder, "");
        EXPECT_EQ(PressOk(sheet), platform::IDCANCEL);
        EXPECT_EQ(sheet.ActivePageIndex(), prefspage::Folders);
        // The folder's name stands on a line of its own between the two newlines; here it is
        // empty.
        EXPECT_EQ(boxes.texts.back(), "Folder\n\n does not exist.");
        SetText(*sheet.DirsPage(), prefsid::ProblemFolder, folder / "data");
        EXPECT_EQ(PressOk(sheet), platform::IDOK);
        return platform::IDOK;
    });
    // Every tool removed: the count is 0 and the old values stay.
    EXPECT_EQ(ReadUserToolCount(), 0);
    EXPECT_EQ(utils::ReadRegistryString(UserToolsKey(), "UserTool1", ""), "Broken");
}

TEST_F(PrefsSheetTest, EveryRowButtonShowsBesideItsLabel)
{
    // The long label beside the folder list's buttons must not push any of
    // them into the bar's overflow menu, where Move Row Up and Down hide.
    ShowOptions(nullptr, "/prog", {}, [](CPrefsSheet& sheet) {
        sheet.show();
        for (const int page : {prefspage::Tools, prefspage::Folders}) {
            sheet.SetActivePageIndex(page);
            // Lets pending show and layout events run, since the toolbar decides during layout
            // which buttons fit.
            QApplication::processEvents();
            QWidget* form = page == prefspage::Tools ? static_cast<QWidget*>(sheet.ToolsPage())
                                                     : static_cast<QWidget*>(sheet.DirsPage());
            auto* bar = form->findChild<QToolBar*>();
            // An ASSERT returns without a value and would not compile in a lambda that returns an
            // int, so the check is an EXPECT and the null case is skipped by hand.
            EXPECT_NE(bar, nullptr) << page;
            if (!bar)
                continue;
            EXPECT_EQ(bar->actions().size(), 4) << page;
            for (QAction* action : bar->actions()) {
                // A button moved to the overflow menu is hidden, and so is one on a page that is
                // not active. That is why the page is switched before its buttons are looked at.
                QWidget* button = bar->widgetForAction(action);
                EXPECT_TRUE(button && button->isVisible()) << page << " " << action->toolTip().toStdString();
            }
        }
        return platform::IDCANCEL;
    });
}

TEST_F(PrefsSheetTest, MacroMenusInsertAtTheCaret)
{
    WriteUserTools({{"One", "", "abc", "", ""}});
    ShowOptions(nullptr, "/prog", {}, [&](CPrefsSheet& sheet) {
        sheet.show();
        sheet.SetActivePageIndex(prefspage::Tools);
        CPrefsToolsPage& tools = *sheet.ToolsPage();
        auto* argument = qobject_cast<QLineEdit*>(tools.GetDlgItem(prefsid::ToolArgument));
        // Selects the "b" of "abc", which the macro then replaces; the caret ends at 1 + 11 = 12.
        argument->setSelection(1, 1);
        QMenu* menu = tools.MacroMenu(prefsid::ToolArgument);
        for (QAction* action : menu->actions())
            if (action->text() == "File Name")
                action->trigger();
        EXPECT_EQ(argument->text().toStdString(), "a$(FileName)c");
        EXPECT_EQ(argument->cursorPosition(), 12);
        // The insertion must reach the selected tool's row too and not just the line edit, because
        // the row is what gets stored.
        EXPECT_EQ(tools.Model().Tools()[0].argument, "a$(FileName)c");
        std::vector<std::string> folderMacros;
        for (QAction* action : tools.MacroMenu(prefsid::ToolFolder)->actions())
            folderMacros.push_back(action->text().toStdString());
        EXPECT_EQ(folderMacros, (std::vector<std::string>{"File Folder", "Current Folder", "Morvex Folder"}));
        return platform::IDCANCEL;
    });
}

TEST_F(PrefsSheetTest, ArrowsStopAtTheRangeAndFindKeepsThePathWhenNothingOpensTheType)
{
    test::RecordedBoxes boxes;
    const char* oldPath = std::getenv("PATH");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string savedPath = oldPath ? oldPath : "";
    const std::string bin = folder / "bin";
    std::filesystem::create_directories(bin);
    ShowOptions(nullptr, "/prog", {}, [&](CPrefsSheet& sheet) -> int {
        sheet.show();
        CPrefsEditorPage& editor = *sheet.EditorPage();
        // The arrows come in the order they were created: the first raises the period and the
        // second lowers it. The second click on each meets the limit and must leave 5000 or 20 in
        // place.
        const QList<QToolButton*> arrows = editor.findChildren<QToolButton*>();
        EXPECT_EQ(arrows.size(), 2);
        if (arrows.size() != 2)
            return platform::IDCANCEL;
        SetText(editor, prefsid::AutosavePeriod, "4999");
        arrows[0]->click();
        arrows[0]->click();
        EXPECT_EQ(Text(editor, prefsid::AutosavePeriod), "5000");
        SetText(editor, prefsid::AutosavePeriod, "21");
        arrows[1]->click();
        arrows[1]->click();
        EXPECT_EQ(Text(editor, prefsid::AutosavePeriod), "20");

        sheet.SetActivePageIndex(prefspage::Tools);
        CPrefsToolsPage& tools = *sheet.ToolsPage();
        SetText(tools, prefsid::PdfViewer, "/old/viewer");
        // The search path now consists of one empty folder, so no opener can be found, whatever is
        // installed on the machine.
        setenv("PATH", bin.c_str(), 1);
        tools.FindViewer("pdf", tools.pdfViewer, nullptr);
        EXPECT_EQ(boxes.texts.back(), "Default application for file-name extension 'pdf' was not found");
        EXPECT_EQ(tools.pdfViewer, "/old/viewer");
        // The same call now succeeds because xdg-open has appeared in the folder that PATH names.
        // That folder had to be created beforehand, since MakeProgram creates none.
        const std::string opener = MakeProgram(folder, "bin/xdg-open");
        tools.FindViewer("pdf", tools.pdfViewer, nullptr);
        EXPECT_EQ(boxes.texts.back(), "Default application for the file-name extension 'pdf' was found:\n" + opener);
        EXPECT_EQ(Text(tools, prefsid::PdfViewer), opener);
        setenv("PATH", savedPath.c_str(), 1);

        // Stands in for the file dialog: it answers with this path and keeps each request, so that
        // the filter can be checked.
        test::ScriptedFileDialog dialog("/chosen/viewer");
        tools.BrowseViewer(tools.psViewer, nullptr);
        EXPECT_EQ(Text(tools, prefsid::PsViewer), "/chosen/viewer");
        EXPECT_EQ(dialog.requests.size(), 1u);
        // The count above is checked without stopping the test, so this guards the access to the
        // first request.
        if (!dialog.requests.empty()) {
            EXPECT_EQ(dialog.requests[0].filter, "All files (*)|*||");
        }
        return platform::IDCANCEL;
    });
    setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
}  // namespace vexdesk
