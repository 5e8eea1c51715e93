/*
 * Drives the screenshot tool with short scripts and checks the pictures written, the error texts
 * and what the dialog held at its end. Most tests use a fixture whose registry makes a small test
 * dialog. That dialog writes a record of its controls into the fixture's vector from its
 * destructor, so a record can be read only after the tool has let the dialog go. Two tests go
 * through the command-line entry instead, where a fault ends up in a message box. The rest check
 * the stop request, name and header parsing, and the hiding of the home folder.
 */
#include "vexdesk/shell/DialogScreenshots.h"

#include "ShellTestSupport.h"
#include "platform/Dialog.h"
#include "vexdesk/ui/TreeListCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vexdesk::test::TempFolder;

// The scripts below write these ids out as plain numbers, such as "text 1001 x", so a changed
// value must be changed in the script texts too.
constexpr int kShotEdit = 1001;
constexpr int kShotCombo = 1002;
constexpr int kShotList = 1003;
constexpr int kShotCheck = 1004;
constexpr int kShotButton = 1005;
constexpr int kShotTreeList = 1006;
constexpr int kShotTree = 1007;

// What the test dialog held when the tool let it go.
struct ShotRecord {
    std::string edit;
    std::string combo;
    std::vector<std::string> list;
    std::vector<int> selected;
    bool checked = false;
    bool editEnabled = true;
    int clicks = 0;
    QSize size;
    // "text,text*" per tree-list row, * when checked; the selected row.
    std::vector<std::string> rows;
    // Stays -1 when the tree-list has no selected row. The count starts at zero and takes in
    // header rows.
    int selectedRow = -1;
    // The tree as "parent/child" paths; its current item.
    std::vector<std::string> nodes;
    // Empty when the tree has no current item.
    std::string currentNode;
};

// Stands in the registry as the dialog to be pictured. The tool owns and destroys it, so the test
// can't query it afterwards; the destructor leaves the findings in the caller's vector, which must
// outlive the dialog.
class CShotTestDlg : public platform::CDialog {
public:
    explicit CShotTestDlg(std::vector<ShotRecord>& records) : platform::CDialog(Template()), m_records(records)
    {
        // The base constructor has built the controls from the template by now, so the button can
        // be looked up. The click count shows that a script's "click" goes through the button's
        // own signal.
        connect(static_cast<QPushButton*>(GetDlgItem(kShotButton)), &QPushButton::clicked, this, [this] { ++m_clicks; });
    }
    // The controls can still be read here: Qt deletes child widgets in the base class destructors,
    // which run after this body. Each cast relies on the control kind that Template() gives for
    // that id.
    ~CShotTestDlg() override
    {
        ShotRecord record;
        record.edit = static_cast<QLineEdit*>(GetDlgItem(kShotEdit))->text().toStdString();
        record.combo = static_cast<QComboBox*>(GetDlgItem(kShotCombo))->currentText().toStdString();
        auto* list = static_cast<QListWidget*>(GetDlgItem(kShotList));
        for (int i = 0; i < list->count(); ++i) {
            record.list.push_back(list->item(i)->text().toStdString());
            if (list->item(i)->isSelected())
                record.selected.push_back(i);
        }
        record.checked = static_cast<QAbstractButton*>(GetDlgItem(kShotCheck))->isChecked();
        record.editEnabled = GetDlgItem(kShotEdit)->isEnabled();
        record.clicks = m_clicks;
        record.size = size();
        const vexdesk::CTreeListModel& model = static_cast<vexdesk::CTreeListCtrl*>(GetDlgItem(kShotTreeList))->Model();
        // Turns each row into one string: the texts a to e, unchecked, become "a,b,c,d,e", and a
        // checked row gets a "*" at its end. The selected row is found by comparing pointers,
        // which gives its index.
        for (int i = 0; i < model.GetItemCount(); ++i) {
            const vexdesk::CTreeListItem* row = model.GetItemByIndex(i);
            std::string texts;
            for (const std::string& text : row->texts)
                texts += (texts.empty() ? "" : ",") + text;
            record.rows.push_back(texts + (row->checked ? "*" : ""));
            if (row == model.GetSelectedItem())
                record.selectedRow = i;
        }
        auto* tree = static_cast<QTreeWidget*>(GetDlgItem(kShotTree));
        // The iterator visits a node before its children. Only the direct parent is put in front,
        // so D below R/C2 is noted as "C2/D", not "R/C2/D".
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            record.nodes.push_back(((*it)->parent() ? (*it)->parent()->text(0).toStdString() + "/" : std::string()) +
                                   (*it)->text(0).toStdString());
        if (tree->currentItem())
            record.currentNode = tree->currentItem()->text(0).toStdString();
        m_records.push_back(record);
    }

private:
    // Static because it is called for the base class's constructor argument, before this object's
    // own members exist. The tree-list and the tree have no control kind of their own here, so
    // they are placeholders with a function that makes the widget.
    static platform::DialogTemplate Template()
    {
        using platform::ControlKind;
        return {900, "Shot test",
                {{kShotEdit, ControlKind::Edit, "start"}, {kShotCombo, ControlKind::ComboBox, ""},
                 {kShotList, ControlKind::ListBox, ""}, {kShotCheck, ControlKind::CheckBox, "&Check"},
                 {kShotButton, ControlKind::Button, "&Count"}, {platform::IDOK, ControlKind::DefaultButton, "OK"},
                 {kShotTreeList, ControlKind::Placeholder, "", 0, 0, 0, 0, false,
                  [] { return static_cast<QWidget*>(new vexdesk::CTreeListCtrl); }},
                 {kShotTree, ControlKind::Placeholder, "", 0, 0, 0, 0, false,
                  [] { return static_cast<QWidget*>(new QTreeWidget); }}}};
    }

    // Belongs to the fixture; the destructor appends to it.
    std::vector<ShotRecord>& m_records;
    int m_clicks = 0;
};

// The registry's function keeps the fixture's address, so a fixture must stay where it was made: a
// copy's registry would still write to the first one's records.
struct ShotFixture {
    TempFolder folder;
    // Built from the folder, so it has to be declared after it.
    std::string pictures = folder / "pictures";
    std::vector<ShotRecord> records;
    std::vector<vexdesk::DialogRegistration> registry;
    ShotFixture()
    {
        std::filesystem::create_directories(pictures);
        // The symbol matters as well as the class name: a picture without a "filename" command is
        // named after it, IDD_SHOT_TEST giving shot-test.
        registry.push_back({"CShotTestDlg", 900, "IDD_SHOT_TEST", [this] {
                                vexdesk::DialogInstance instance;
                                instance.dialog = std::make_unique<CShotTestDlg>(records);
                                return instance;
                            }});
    }
    // Runs the script text; the error text, empty when it ran through.
    std::string Run(const std::string& script, std::vector<std::string>* captures = nullptr)
    {
        // Gives scripts two symbols for controls and one for a string: IDS_HELLO is 7, which the
        // lookup below turns into "Hello there".
        const vexdesk::ResourceIdList ids = {{"IDC_NAME", kShotEdit}, {"IDC_LIST", kShotList}, {"IDS_HELLO", 7}};
        vexdesk::CDialogScreenshots tool(registry, pictures, ids,
                                         [](int id) { return id == 7 ? std::string("Hello there") : std::string(); });
        std::vector<std::string> lines;
        std::istringstream text(script);
        // getline gives no extra line after the last newline, so a script must end in two newlines
        // to hand the tool its closing empty line. "CShotTestDlg\n\n" becomes the header and one
        // empty line.
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        std::string error;
        // Only std::runtime_error counts as a script fault; another exception leaves Run and fails
        // the test.
        try {
            tool.Run(lines);
        } catch (const std::runtime_error& failure) {
            error = failure.what();
        }
        // Filled after a fault too, so a test can check that no picture was taken before it.
        if (captures)
            *captures = tool.Captures();
        return error;
    }
    // A set, because the directory is listed in no fixed order.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(pictures))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST(DialogScreenshots, ScriptFaultsNameTheirLineFromZero)
{
    const struct {
        const char* what;
        std::string script;
        std::string error;
    } rows[] = {
        {"unknown class on the first line", "CNoSuchDlg\n\n", "Line 0: failed to get runtime class of CNoSuchDlg"},
        {"header of two words", "CShotTestDlg extra\n\n", "Line 0: invalid dialog header"},
        {"no final empty line", "; pictures\nCShotTestDlg\ntext 1001 x", "Line 3: empty line required at the end of Screenshot file"},
        {"two headers in a row", "CShotTestDlg\nCShotTestDlg\n\n", "Line 1: syntax error"},
        {"unknown command", "CShotTestDlg\nfrobnicate 1001\n\n", "Line 1: syntax error"},
        {"too few words", "CShotTestDlg\ntext 1001\n\n", "Line 1: syntax error"},
        {"too many words", "CShotTestDlg\nselect 1001 1002\n\n", "Line 1: syntax error"},
        {"no control of that id", "CShotTestDlg\ntext 4242 x\n\n", "Line 1: syntax error"},
        {"unknown symbol", "CShotTestDlg\ntext IDC_NONE x\n\n", "Line 1: failed to find resource ID for resource IDC_NONE"},
        {"number word that is no number", "CShotTestDlg\nsetcursel 1002 1x\n\n", "Line 1: syntax error"},
        {"tree command on an edit", "CShotTestDlg\nrootNode 1001 a\n\n", "Line 1: syntax error"},
        {"child before any node", "CShotTestDlg\nchildNode 1007 a\n\n", "Line 1: no current tree node"},
        {"parent of a top node", "CShotTestDlg\nrootNode 1007 a\nparentNode 1007\n\n", "Line 2: no parent tree node"},
        {"row past the end", "CShotTestDlg\ntlc_item1 1006 a\ntlc_select 1006 1\n\n", "Line 2: no row 1"},
        {"texts short of the columns", "CShotTestDlg\ntlc_item2 1006 a\n\n", "Line 1: syntax error"},
        {"tree-list command on a list", "CShotTestDlg\ntlc_item1 1003 a\n\n", "Line 1: syntax error"},
        {"refused file name", "CShotTestDlg\nfilename ../x\n\n", "Line 1: invalid file name ../x (letters, digits, _ and - only)"},
        {"file name with a slash", "CShotTestDlg\nfilename a/b\n\n", "Line 1: invalid file name a/b (letters, digits, _ and - only)"},
    };
    // A new fixture for each row keeps pictures and records apart. The fault must come before the
    // picture is taken, so both the list of captures and the folder stay empty.
    for (const auto& row : rows) {
        ShotFixture fixture;
        std::vector<std::string> captures;
        EXPECT_EQ(fixture.Run(row.script, &captures), row.error) << row.what;
        EXPECT_TRUE(captures.empty()) << row.what;
        EXPECT_TRUE(fixture.Files().empty()) << row.what;
    }
}

TEST(DialogScreenshots, CommandsFillTheDialogBeforeItsPicture)
{
    ShotFixture fixture;
    std::vector<std::string> captures;
    // Two blocks, each ended by an empty line; the empty line and the comment before the first
    // header are skipped. In the tree part each new node becomes the current one: C2 joins C1
    // under R, D goes under C2, two parentNode steps lead back to R, and selectNode selects it.
    // Adding S afterwards leaves that selection alone.
    const std::string script = "\n; the first picture\nCShotTestDlg\n"
                               "text IDC_NAME \"two words\"\n"
                               "; a comment does not end the block\n"
                               "text 1002 item\n"
                               "addstring IDC_LIST a\naddstring 1003 IDS_HELLO\nsetsel 1003 1\n"
                               // Wrong kinds do nothing.
                               "setsel 1002 0\naddstring 1001 ignored\n"
                               "setcheck 1004\nclick 1005\nclick 1005\n"
                               "\n"
                               "CShotTestDlg\nfilename abc\ndisable 1001\n"
                               "tlc_header 1006 Head\ntlc_item1 1006 IDS_HELLO\ntlc_item5 1006 a b c d e\n"
                               "tlc_select 1006 2\ntlc_setcheck 1006 1\n"
                               "rootNode 1007 R\nchildNode 1007 C1\nsiblingNode 1007 C2\nchildNode 1007 D\n"
                               "parentNode 1007\nparentNode 1007\nselectNode 1007\nrootNode 1007 S\n\n";
    EXPECT_EQ(fixture.Run(script, &captures), "");
    // The first name comes from the dialog's symbol, the second from its "filename" command.
    EXPECT_EQ(captures, (std::vector<std::string>{"shot-test", "abc"}));
    EXPECT_EQ(fixture.Files(), (std::set<std::string>{"shot-test.png", "abc.png"}));
    // Both dialogs are gone once Run returns, which is why both records are there. The assertion
    // stops the test before the indexing below could go out of range.
    ASSERT_EQ(fixture.records.size(), 2u);
    const ShotRecord& first = fixture.records[0];
    // Also shows that "addstring" on the edit changed nothing, as the next check does for "setsel"
    // on the combo box.
    EXPECT_EQ(first.edit, "two words");
    EXPECT_EQ(first.combo, "item");
    EXPECT_EQ(first.list, (std::vector<std::string>{"a", "Hello there"}));
    EXPECT_EQ(first.selected, (std::vector<int>{1}));
    EXPECT_TRUE(first.checked);
    EXPECT_EQ(first.clicks, 2);
    const ShotRecord& second = fixture.records[1];
    EXPECT_FALSE(second.editEnabled);
    // The header is row 0, so "tlc_setcheck 1006 1" marks "Hello there" and "tlc_select 1006 2"
    // takes the row of five texts.
    EXPECT_EQ(second.rows, (std::vector<std::string>{"Head", "Hello there*", "a,b,c,d,e"}));
    EXPECT_EQ(second.selectedRow, 2);
    EXPECT_EQ(second.nodes, (std::vector<std::string>{"R", "R/C1", "R/C2", "C2/D", "S"}));
    EXPECT_EQ(second.currentNode, "R");

    // The picture is the dialog's, drawn.
    const QImage picture(QString::fromStdString(fixture.pictures + "/shot-test.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), first.size * picture.devicePixelRatio());
    // A picture of a dialog that was never painted would be of one colour. Every second pixel in
    // both directions is enough to tell.
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 2u);
}

TEST(DialogScreenshots, ResourceHeaderAndCaptureNames)
{
    TempFolder folder;
    const std::string header = folder / "resource.h";
    // Leading blanks, several blanks or a tab between the words, a CRLF end and a negative number
    // are accepted. Lines that are no #define of one name and one number are passed over without
    // an error.
    std::ofstream(header) << "// generated\n#define IDD_ABOUTBOX 300\n  #define   IDC_NAME\t1001  \r\n"
                             "#define TOO many words 3\n#define IDC_TEXT x\n#define IDC_LAST -5\n";
    EXPECT_EQ(vexdesk::LoadResourceIds(header),
              (vexdesk::ResourceIdList{{"IDD_ABOUTBOX", 300}, {"IDC_NAME", 1001}, {"IDC_LAST", -5}}));
    EXPECT_THROW(vexdesk::LoadResourceIds(folder / "missing.h"), std::runtime_error);

    // The IDD_ prefix is dropped, letters become small and underscores become hyphens; a symbol
    // without the prefix is only put in small letters. "IDD_" alone leaves an empty name, which
    // the validity check below refuses.
    const struct {
        const char* symbol;
        const char* name;
    } rows[] = {{"IDD_PLOT_EXPORT", "plot-export"}, {"IDD_ABOUTBOX", "aboutbox"}, {"ABOUT", "about"},
                {"IDD_", ""}};
    for (const auto& row : rows)
        EXPECT_EQ(vexdesk::CaptureNameOfSymbol(row.symbol), row.name) << row.symbol;
    for (const char* name : {"abc", "a-b_C9"})
        EXPECT_TRUE(vexdesk::IsValidCaptureName(name)) << name;
    for (const char* name : {"", "..", "a/b", "a b", "x.png", "\xc3\xa9"})
        EXPECT_FALSE(vexdesk::IsValidCaptureName(name)) << name;
}

TEST(DialogScreenshots, NothingWithoutTheSwitchAndFaultsAreShown)
{
    ShotFixture fixture;
    vexdesk::test::RecordedBoxes boxes;
    bool closed = false;
    // The assignment is also the return value, so the callback both notes the call and answers
    // true.
    const auto closeAll = [&closed] { return closed = true; };
    // No script named: nothing closes, nothing is shown.
    EXPECT_FALSE(vexdesk::TakeDialogScreenshots("", fixture.pictures, "", closeAll));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(boxes.texts.empty());

    const std::string script = fixture.folder / "script.txt";
    std::ofstream(script) << "CNoSuchDlg\n\n";
    vexdesk::TakeDialogScreenshots(script, "", "", closeAll);
    // A folder that cannot be made: a file stands in its way.
    std::ofstream(fixture.folder / "file") << "x";
    vexdesk::TakeDialogScreenshots(script, fixture.folder / "file/pictures", "", closeAll);
    vexdesk::TakeDialogScreenshots(script, fixture.pictures, "", closeAll);
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(boxes.texts[0], "Dialog Screenshot error:\n--dialog-screenshots needs --screenshot-dir <folder>");
    // rfind from position 0 compares the beginning only; what follows the folder's path is left
    // open.
    EXPECT_EQ(boxes.texts[1].rfind("Dialog Screenshot error:\nfailed to create screenshot folder " +
                                       fixture.folder / "file/pictures\n",
                                   0),
              0u)
        << boxes.texts[1];
    EXPECT_EQ(boxes.texts[2], "Dialog Screenshot error:\nLine 0: failed to get runtime class of CNoSuchDlg");
    EXPECT_TRUE(closed);
}

// The picture folder is made as an output folder is; a fault closes the
// half-filled dialog, which would otherwise outlive the main window.
TEST(DialogScreenshots, MissingFolderIsMadeAndAFaultClosesItsDialog)
{
    // Both rows use the program's own CAboutDlg, as no registry is passed in. The second names a
    // control id the dialog lacks, so it fails after the dialog has been made.
    const struct {
        const char* script;
        bool ranThrough;
        std::size_t boxes;
    } rows[] = {{"CAboutDlg\nfilename about\n\n", true, 0}, {"CAboutDlg\ntext 99999 x\n\n", false, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        TempFolder folder;
        vexdesk::test::RecordedBoxes boxes;
        const std::string script = folder / "script.txt";
        std::ofstream(script) << row.script;
        const std::string pictures = folder / "new/pictures";
        // Qt's class name carries the namespace, so only its end is compared.
        const auto shown = [] {
            int count = 0;
            for (QWidget* window : QApplication::topLevelWidgets())
                count += window->isVisible() && QString(window->metaObject()->className()).endsWith("CAboutDlg");
            return count;
        };
        // Compared with the count afterwards rather than with zero, so a window left by another
        // test doesn't matter.
        const int before = shown();
        const auto run = vexdesk::TakeDialogScreenshots(script, pictures, "", [] { return true; });
        // The returned pointer is null after a fault. It is held until the end of the row, so the
        // window count below is taken while a successful run still exists.
        EXPECT_EQ(run != nullptr, row.ranThrough);
        EXPECT_EQ(boxes.texts.size(), row.boxes);
        // Holds for the failed row too: the folder, with its missing parent, is made even though
        // no picture follows.
        EXPECT_TRUE(std::filesystem::is_directory(pictures));
        EXPECT_EQ(std::filesystem::exists(pictures + "/about.png"), row.ranThrough);
        EXPECT_EQ(shown(), before);
    }
}

}  // namespace

namespace {

// What a dialog shows is freed after the dialog, once its picture is taken.
TEST(DialogScreenshots, DialogGoesBeforeWhatItShows)
{
    ShotFixture fixture;
    // Its destructor notes how many dialogs have left a record by then. One means the dialog went
    // first; zero would mean that what it shows was freed under it.
    struct ShotKept {
        const std::vector<ShotRecord>* records = nullptr;
        std::size_t* dialogsGoneBefore = nullptr;
        ~ShotKept() { *dialogsGoneBefore = records->size(); }
    };
    // Starts at a value that neither order of destruction gives, so a destructor that never ran is
    // noticed as well.
    std::size_t dialogsGoneBefore = 99;
    fixture.registry.push_back({"CShotKeptDlg", 900, "IDD_SHOT_KEPT", [&fixture, &dialogsGoneBefore] {
                                    auto kept = std::make_shared<ShotKept>();
                                    kept->records = &fixture.records;
                                    kept->dialogsGoneBefore = &dialogsGoneBefore;
                                    vexdesk::DialogInstance instance;
                                    instance.keep = kept;
                                    instance.dialog = std::make_unique<CShotTestDlg>(fixture.records);
                                    return instance;
                                }});
    EXPECT_EQ(fixture.Run("CShotKeptDlg\n\n"), "");
    EXPECT_EQ(dialogsGoneBefore, 1u);
}

}  // namespace

namespace {

// The stop request is asked before each dialog opens: once it answers true,
// the run ends with the pictures taken so far and no dialog left open.
TEST(DialogScreenshots, StopRequestEndsTheRunBeforeTheNextDialog)
{
    // stopAfter is how many times the request answers false. With 1, the first question gets 0 >=
    // 1, false, and "one" is pictured; the second gets 1 >= 1, true, and the run ends. With 3, the
    // three dialogs use up three false answers, so the run isn't counted as stopped.
    const struct {
        int stopAfter;
        std::vector<std::string> captures;
        bool stopped;
    } rows[] = {{0, {}, true}, {1, {"one"}, true}, {2, {"one", "two"}, true}, {3, {"one", "two", "three"}, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stopAfter);
        ShotFixture fixture;
        const std::vector<std::string> lines = {"CShotTestDlg", "filename one", "",   "; two",
                                                "CShotTestDlg", "filename two", "",   "CShotTestDlg",
                                                "filename three", "",          ""};
        // The script uses no symbols, so the id list and the string lookup can stay empty.
        vexdesk::CDialogScreenshots tool(fixture.registry, fixture.pictures, {}, {});
        int asked = 0;
        tool.SetStopRequest([&asked, &row] { return asked++ >= row.stopAfter; });
        EXPECT_NO_THROW(tool.Run(lines));
        EXPECT_EQ(tool.Captures(), row.captures);
        EXPECT_EQ(tool.Stopped(), row.stopped);
        EXPECT_EQ(tool.OpenDialog(), nullptr);
        // As many records as pictures means that no dialog was made without being pictured, and
        // that each is destroyed while the tool itself still exists.
        EXPECT_EQ(fixture.records.size(), row.captures.size());
        EXPECT_EQ(fixture.Files().size(), row.captures.size());
    }
}

}  // namespace

TEST(DialogScreenshots, PicturesShowTheHomeFolderAsTilde)
{
    const QString home = QDir::homePath();
    QDialog dialog;
    auto* tree = new QTreeWidget(&dialog);
    auto* root = new QTreeWidgetItem(QStringList{home + "/.local/share/QOR"});
    tree->addTopLevelItem(root);
    root->addChild(new QTreeWidgetItem(QStringList{"models"}));
    auto* edit = new QLineEdit(home, &dialog);
    // Holds the home path twice: once as the start of a longer folder name, which must stay, and
    // once as a folder of its own, which is replaced.
    auto* label = new QLabel("in " + home + "x/a and " + home + "/b", &dialog);
    auto* combo = new QComboBox(&dialog);
    combo->addItem(home + "/models");
    // Changes the texts in the widgets themselves, so the checks read them back from the same
    // objects.
    vexdesk::HideHomeFolder(dialog);
    EXPECT_EQ(root->text(0).toStdString(), "~/.local/share/QOR");
    EXPECT_EQ(root->child(0)->text(0).toStdString(), "models");
    EXPECT_EQ(edit->text().toStdString(), "~");
    // Only the folder itself: a longer name that starts alike stays.
    EXPECT_EQ(label->text(), "in " + home + "x/a and ~/b");
    EXPECT_EQ(combo->itemText(0).toStdString(), "~/models");
}
