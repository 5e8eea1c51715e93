/*
 * Drives the dialogs that map an Orcad part to an element, block or submodel, and the table dialog
 * that edits the saved mappings. The tests build real dialogs over a folder of model files,
 * operate their controls and then read the result, the message boxes or the written table. The
 * table dialog opens the part question as a modal dialog, so a timer has to answer it from inside
 * its event loop. Model folders, caches and the parser host are shared by the fixture and must be
 * set up in that order, since each is built on the one before.
 */
#include "vexdesk/edif/NewPartDlg.h"
#include "vexdesk/edif/OrcadDatabaseDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <memory>

#include "ScopedEnvironment.h"
#include "TempFolderTest.h"
#include "language/ParserHost.h"
#include "platform/tests/TestSupport.h"
#include "utils/IniReader.h"
#include "utils/RegularFile.h"
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/files/FileListServices.h"
#include "vexdesk/statements/InsertModuleDlg.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/statements/tests/ModelFoldersFake.h"

namespace {
using namespace vexdesk;
using namespace vexdesk::edif;
namespace fs = std::filesystem;

using OrcadFolders = CModelFoldersFake;

// Base for both dialogs, with one submodel, amp, in the model folder. The caches refer to the
// environment and the host to the caches, so teardown releases them in the reverse order.
class OrcadDialogs : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        models = Path("models");
        fs::create_directories(models);
        std::ofstream(models + "/amp.mod") << ":: Amplifier\namp in, out;\nE1 out, 0 = in;\nEO@;\n";
        // Set before the caches are built on this environment.
        environment.folders = {models};
        caches = std::make_unique<CInfoCaches>(environment);
        host = std::make_unique<CParserHostScope>(caches.get());
        previousFiles = files::SetFileListServices(&environment);
    }
    void TearDown() override
    {
        // The previous services go back first, so the global pointer no longer names this
        // fixture's environment when the fixture is destroyed.
        files::SetFileListServices(previousFiles);
        host.reset();
        caches.reset();
        TempFolderTest::TearDown();
    }

    // False also when the control is missing or is not a radio button.
    static bool Checked(platform::CDialogForm& form, int id)
    {
        auto* radio = qobject_cast<QRadioButton*>(form.GetDlgItem(id));
        return radio && radio->isChecked();
    }
    static bool Enabled(platform::CDialogForm& form, int id) { return form.GetDlgItem(id)->isEnabled(); }
    // Uses isHidden rather than isVisible, so the answer depends on the control's own state and
    // not on whether its dialog is on screen.
    static bool Shown(platform::CDialogForm& form, int id) { return !form.GetDlgItem(id)->isHidden(); }
    static std::string Edit(platform::CDialogForm& form, int id)
    {
        return qobject_cast<QLineEdit*>(form.GetDlgItem(id))->text().toStdString();
    }
    static QTreeWidget* Tree(platform::CDialogForm& form, int id)
    {
        return qobject_cast<QTreeWidget*>(form.GetDlgItem(id));
    }
    // Line of the current item, or -1 when there is no list or nothing is selected.
    static int CurrentLine(platform::CDialogForm& form, int id)
    {
        QTreeWidget* list = Tree(form, id);
        return list && list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    }
    std::string ReadUser(const std::string& path) const
    {
        std::string text;
        utils::ReadRegularFile(path, utils::CIniReader::MaxFileBytes, text);
        return text;
    }

    std::string models;
    OrcadFolders environment;
    std::unique_ptr<CInfoCaches> caches;
    std::unique_ptr<CParserHostScope> host;
    files::IFileListServices* previousFiles = nullptr;
    // Answers message boxes without a user and keeps their texts for the tests to compare.
    platform::test::ScriptedBoxes boxes{{utils::MessageResult::Ok, utils::MessageResult::Ok}};
    // Keeps the dialogs away from the real user's configuration folder while a test runs.
    ScopedEnvironment config{"XDG_CONFIG_HOME", (testing::TempDir() + "orcad_dialogs_config").c_str()};
};

TEST_F(OrcadDialogs, TheQuestionStartsOnThePreselection)
{
    // An existing mapping outranks the part type: OPAMP with "@amp" starts on the submodel amp,
    // where "@" marks a submodel name. Without a mapping, AMP finds amp.mod despite the different
    // case, while OPAMP matches no file and is offered as a new submodel under its own name. In
    // the last row the choice stays checked although it is disabled, so the mapping "@gone" is
    // still shown.
    struct Row {
        bool modelFiles;
        const char* partType;
        const char* current;
        bool newAllowed;
        int checked;
        int list;  // the type list with its line selected, 0 for none
        int line;
        const char* name;
        bool existingEnabled;
    } rows[] = {
        {true, "RES_R", "", true, newpartid::Element, newpartid::ElementList, 0, "", true},
        {true, "X_BT", "", true, newpartid::Block, newpartid::BlockList, 4, "", true},
        {true, "OPAMP", "", true, newpartid::NewSubmodel, 0, 0, "OPAMP", true},
        {true, "AMP", "", true, newpartid::ExistingSubmodel, 0, 0, "amp", true},
        {true, "OPAMP", "@amp", false, newpartid::ExistingSubmodel, 0, 0, "amp", true},
        {true, "OPAMP", "SU", false, newpartid::ExtendedBlock, newpartid::ExtendedBlockList, 0, "", true},
        // From the table dialog without submodel files: neither submodel choice.
        {false, "OPAMP", "@gone", false, newpartid::ExistingSubmodel, 0, 0, "gone", false},
    };
    for (const Row& row : rows) {
        environment.folders = row.modelFiles ? std::vector<std::string>{models} : std::vector<std::string>{};
        // The host holds a plain pointer to the caches, and assigning new caches destroys the old
        // ones. It must therefore go first and be rebuilt afterwards.
        host.reset();
        caches = std::make_unique<CInfoCaches>(environment);
        host = std::make_unique<CParserHostScope>(caches.get());
        CNewPartDlg dialog(nullptr, row.partType, row.current, row.newAllowed);
        dialog.show();
        const std::string label = std::string(row.partType) + " " + row.current;
        EXPECT_TRUE(Checked(dialog, row.checked)) << label;
        // Rows with a list compare its selected line; the submodel rows have no such list and
        // compare the name field.
        if (row.list != 0)
            EXPECT_EQ(CurrentLine(dialog, row.list), row.line) << label;
        else
            EXPECT_EQ(Edit(dialog, newpartid::Name), row.name) << label;
        EXPECT_EQ(Enabled(dialog, newpartid::ExistingSubmodel), row.existingEnabled) << label;
        EXPECT_EQ(Enabled(dialog, newpartid::NewSubmodel), row.newAllowed) << label;
    }
}

TEST_F(OrcadDialogs, OnlyTheControlsOfTheChoiceAreShown)
{
    CNewPartDlg dialog(nullptr, "OPAMP", "", true);
    dialog.show();
    using namespace newpartid;
    // The controls that come and go with the choice. Each row checks the whole set, so one left
    // over from the previous choice is noticed: for Element two are expected and the other twelve
    // must be hidden.
    const std::vector<int> controls = {ElementLabel, ElementList,      BlockLabel, BlockList,   ExtendedBlockLabel,
                                       ExtendedBlockList, SubmodelTree, SubmodelList, FolderTree, DescriptionLabel,
                                       Description,  FolderLabel,      NameLabel,  Name};
    struct Row {
        int radio;
        std::vector<int> shown;
    } rows[] = {
        {Element, {ElementLabel, ElementList}},
        {Block, {BlockLabel, BlockList}},
        {ExtendedBlock, {ExtendedBlockLabel, ExtendedBlockList}},
        {ExistingSubmodel, {SubmodelTree, SubmodelList, FolderLabel, NameLabel, Name}},
        {NewSubmodel, {FolderTree, DescriptionLabel, Description, FolderLabel, NameLabel, Name}},
    };
    for (const Row& row : rows) {
        // click sends the same signal as a user's click, also when the button is already checked.
        qobject_cast<QRadioButton*>(dialog.GetDlgItem(row.radio))->click();
        for (const int control : controls) {
            const bool expected = std::find(row.shown.begin(), row.shown.end(), control) != row.shown.end();
            EXPECT_EQ(Shown(dialog, control), expected) << row.radio << " " << control;
        }
    }
}

TEST_F(OrcadDialogs, OkGivesTheMappingOrRefusesWhatIsMissing)
{
    {
        CNewPartDlg dialog(nullptr, "RES", "", true);
        dialog.show();
        // Changing to Block leaves its list without a selection, which is what the first OK must
        // refuse.
        qobject_cast<QRadioButton*>(dialog.GetDlgItem(newpartid::Block))->click();
        dialog.OnOK();
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts.back(), "Some item in list must be selected.");
        // The second line of the block list stands for BI, and the mapping is that code without
        // the "@" of a submodel.
        Tree(dialog, newpartid::BlockList)->setCurrentItem(Tree(dialog, newpartid::BlockList)->topLevelItem(1));
        dialog.OnOK();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.Result().mapping, "BI");
        EXPECT_FALSE(dialog.Result().newSubmodel);
    }
    {
        // A new submodel needs a folder, and never takes an existing file's place.
        CNewPartDlg dialog(nullptr, "AMP", "", true);
        dialog.show();
        qobject_cast<QRadioButton*>(dialog.GetDlgItem(newpartid::NewSubmodel))->click();
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(newpartid::Name))->setText("amp");
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(newpartid::Description))->setText("an amplifier");
        // Name and description are filled in, so the folder is the one thing missing and the
        // refusal can only be about it.
        dialog.OnOK();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(boxes.texts.back(), "Some item in list must be selected.");
        QTreeWidget* folders = Tree(dialog, newpartid::FolderTree);
        // The model folder is the first child of the first root, as the folder in the result
        // confirms further down.
        folders->setCurrentItem(folders->topLevelItem(0)->child(0));
        dialog.OnOK();
        EXPECT_TRUE(dialog.isVisible());
        // amp.mod is already in the chosen folder. The message must name that file and point to
        // the choice that would use it.
        EXPECT_NE(boxes.texts.back().find(models + "/amp.mod' already exists"), std::string::npos)
            << boxes.texts.back();
        EXPECT_NE(boxes.texts.back().find("\"Existing submodel\""), std::string::npos);
        // With a free name the same dialog goes through; the earlier refusals left the folder and
        // description in place.
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(newpartid::Name))->setText("amp2");
        dialog.OnOK();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.Result().mapping, "@amp2");
        EXPECT_TRUE(dialog.Result().newSubmodel);
        EXPECT_EQ(dialog.Result().folder, models);
        EXPECT_EQ(dialog.Result().description, "an amplifier");
    }
    {
        CNewPartDlg dialog(nullptr, "AMP", "", true);
        dialog.show();
        // The part type matches amp.mod, so the dialog opens with a complete answer and OK needs
        // no further input.
        ASSERT_TRUE(Checked(dialog, newpartid::ExistingSubmodel));
        dialog.OnOK();
        EXPECT_EQ(dialog.Result().mapping, "@amp");
        EXPECT_FALSE(dialog.Result().newSubmodel);
    }
}

TEST_F(OrcadDialogs, TheNameAndTheSubmodelListFollowEachOther)
{
    // Written before the dialog is built, so that the submodel list has two rows to move between.
    std::ofstream(models + "/filter.mod") << ":: Filter\nfilter in, out;\nR1 in, out = 1;\nEO@;\n";
    CNewPartDlg dialog(nullptr, "OPAMP", "@filter", false);
    dialog.show();
    ASSERT_TRUE(Checked(dialog, newpartid::ExistingSubmodel));
    auto* list = qobject_cast<CSubmodelList*>(dialog.GetDlgItem(newpartid::SubmodelList));
    ASSERT_NE(list, nullptr);
    // The selection may arrive after the dialog is shown, so events are processed until a row is
    // selected.
    ASSERT_TRUE(platform::test::ProcessUntil([list] { return list->SelectedRow() >= 0; }));
    EXPECT_EQ(list->GetItemText(list->SelectedRow(), 0), "filter");
    // Typing a name selects its submodel; picking a row names it.
    qobject_cast<QLineEdit*>(dialog.GetDlgItem(newpartid::Name))->setText("amp");
    // Waits for the text and not just for a selected row, since filter is still selected from
    // before.
    ASSERT_TRUE(platform::test::ProcessUntil(
        [list] { return list->SelectedRow() >= 0 && list->GetItemText(list->SelectedRow(), 0) == "amp"; }));
    // The row is looked up by its text, so the test does not depend on how the list is sorted.
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItemText(row, 0) == "filter")
            list->SelectRow(row);
    EXPECT_EQ(Edit(dialog, newpartid::Name), "filter");
    dialog.OnOK();
    EXPECT_EQ(dialog.Result().mapping, "@filter");
}

// Adds a user table of three entries, which the table dialog loads. The base setup runs first
// because the paths lie in the folder it provides.
class OrcadTableDialog : public OrcadDialogs {
protected:
    void SetUp() override
    {
        OrcadDialogs::SetUp();
        // The stream below does not create folders; without this one the table would silently not
        // be written.
        fs::create_directories(Path("data"));
        paths = MakeOrcadMappingPaths(Path("data"), Path("program"));
        std::ofstream(paths.user) << "[Mapping]\nEntryCount=3\nEntry1=RES,R\nEntry2=OPAMP,@amp\nEntry3=INT,BI\n";
    }
    // Rows count from 0 in the list, while the entries in the file count from 1.
    static void Select(COrcadDatabaseDlg& dialog, int row)
    {
        dialog.List()->setCurrentItem(dialog.List()->topLevelItem(row));
    }
    static void Press(COrcadDatabaseDlg& dialog, int id)
    {
        qobject_cast<QPushButton*>(dialog.GetDlgItem(id))->click();
    }

    OrcadMappingPaths paths;
};

TEST_F(OrcadTableDialog, RemoveAndEditThenCloseOrCancel)
{
    // Taken before any dialog opens, so that cancelling can be compared with the untouched file.
    const std::string before = ReadUser(paths.user);
    {
        COrcadDatabaseDlg dialog(paths);
        dialog.show();
        ASSERT_EQ(dialog.List()->topLevelItemCount(), 3);
        Select(dialog, 1);
        Press(dialog, orcadtableid::RemoveEntry);
        EXPECT_EQ(dialog.List()->topLevelItemCount(), 2);
        // The row is gone from the list, but Cancel must leave the file as it was.
        Press(dialog, platform::IDCANCEL);
        EXPECT_EQ(ReadUser(paths.user), before);
    }
    {
        COrcadDatabaseDlg dialog(paths);
        dialog.show();
        Select(dialog, 1);
        Press(dialog, orcadtableid::RemoveEntry);
        // The question edits the entry of the table: "New submodel" is not offered.
        Select(dialog, 1);
        // Starts as true so that the test fails if the timer's code never runs.
        bool newOffered = true;
        // Runs in the question's own event loop, once it is shown.
        QTimer::singleShot(0, [&newOffered] {
            auto* question = dynamic_cast<CNewPartDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(question, nullptr);
            newOffered = question->GetDlgItem(newpartid::NewSubmodel)->isEnabled();
            qobject_cast<QRadioButton*>(question->GetDlgItem(newpartid::Element))->click();
            auto* list = qobject_cast<QTreeWidget*>(question->GetDlgItem(newpartid::ElementList));
            // The sixth line of the element list is the one that maps to C.
            list->setCurrentItem(list->topLevelItem(5));
            // Ends the question's event loop, and with it the press that opened it.
            question->OnOK();
        });
        Press(dialog, orcadtableid::EditEntry);
        EXPECT_FALSE(newOffered);
        // After the removal row 1 is the INT entry, and column 1 holds its mapping.
        EXPECT_EQ(dialog.List()->topLevelItem(1)->text(1).toStdString(), "C");
        Press(dialog, orcadtableid::Close);
        EXPECT_FALSE(dialog.isVisible());
    }
    // A removed entry leaves its number behind with an empty value, so INT stays Entry3 and the
    // count stays 3. The edit is saved in the same step as the removal.
    EXPECT_EQ(ReadUser(paths.user), "[Mapping]\nEntryCount=3\nEntry1=RES,R\nEntry2=\nEntry3=INT,C\n");
}

TEST_F(OrcadTableDialog, ATableThatCannotBeWrittenIsAWarningAndKeepsTheDialog)
{
    fs::create_directories(Path("program/template"));
    std::ofstream(paths.shipped) << "[Mapping]\nEntryCount=1\nEntry1=RES,R\n";
    // Same program folder but a data folder that does not exist. The user table can be neither
    // read nor written there, so the dialog starts from the single entry of the shipped table.
    const OrcadMappingPaths unwritable = MakeOrcadMappingPaths(Path("data/missing"), Path("program"));
    COrcadDatabaseDlg dialog(unwritable);
    dialog.show();
    ASSERT_EQ(dialog.List()->topLevelItemCount(), 1);
    Select(dialog, 0);
    Press(dialog, orcadtableid::RemoveEntry);
    Press(dialog, orcadtableid::Close);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_FALSE(boxes.texts.empty());
    // Compares just the beginning of the message, up to the folder; what follows is left open.
    EXPECT_EQ(boxes.texts.back().rfind("The conversion table could not be written: " + Path("data/missing"), 0), 0u)
        << boxes.texts.back();
    // The removal survives the failed save, so the user's changes are not lost with the warning.
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
    // Leaves the dialog without another attempt to save.
    Press(dialog, platform::IDCANCEL);
}

}  // namespace
