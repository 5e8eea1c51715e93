#include "vexdesk/shell/DocumentServices.h"

#include "ShellTestSupport.h"
#include "platform/ChildFrame.h"
#include "platform/DocTemplate.h"
#include "platform/MDIFrame.h"
#include "platform/MultiDocTemplate.h"
#include "platform/View.h"
#include "platform/Seams.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/text/base/AutosaveRecord.h"

#include <QMdiArea>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include <sys/stat.h>

namespace vexdesk {
namespace {

namespace fs = std::filesystem;
using test::ScriptedFileDialog;

// The root of the settings; the tests add the same subkeys that the functions under test read.
const std::string kKey = "Software\\QOR\\vexdesk";

// A document that writes its title to its file; saving to a path named
// "fail" (or to the copy beside it) fails.
class CFileDocument : public platform::CDocument {
public:
    // A refused save returns before the file is opened, so it neither creates nor empties
    // anything. Every other save writes the word "saved", which the checks tell apart from "text"
    // and "the user's".
    bool OnSaveDocument(const std::string& path) override
    {
        if (fs::path(path).filename() == "fail.prb" || fs::path(path).filename() == "fail.backup.prb")
            return false;
        std::ofstream(path) << "saved";
        return true;
    }
};

// The template string is a list of fields divided by line breaks, the first one empty here.
// "Problem" and ".prb" give the names "Problem", the filter text "Problem files (*.prb)" and the
// extension ".prb". No view factory is passed, so the tests open these documents without a window.
std::unique_ptr<platform::CDocTemplate> MakeTemplate(const std::string& name, const std::string& extension)
{
    return std::make_unique<platform::CDocTemplate>(
        1, "\n" + name + "\n" + name + "\n" + name + " files (*" + extension + ")\n" + extension + "\n",
        [] { return std::make_unique<CFileDocument>(); });
}

// The nine templates in the application's order.
void AddTemplates(platform::CDocManager& documents)
{
    // The position in this list is the index the tests pass to GetDocTemplate: 0 is Problem, 1 is
    // Submodel, 7 is Plot. Results and Plot share ".o", so the extension alone cannot choose
    // between them.
    const std::pair<const char*, const char*> kinds[] = {
        {"Problem", ".prb"}, {"Submodel", ".sub"}, {"Diagram", ".dgm"},  {"Library", ".lib"}, {"Results", ".o"},
        {"Layout", ".lay"},  {"LaTeX", ".tex"},    {"Plot", ".o"},       {"Files", ".flst"},
    };
    for (const auto& [name, extension] : kinds)
        documents.AddTemplate(MakeTemplate(name, extension));
}

// Empties a file that is already there. The folder must exist, since a stream that fails to open
// reports nothing here.
void Touch(const std::string& path)
{
    std::ofstream(path) << "text";
}

// Going to the backup puts ".backup" before the extension, and going back takes it out, leaving a
// path without it as it was. Only the file name counts: the folder "backups" is untouched and the
// dot in "/m.d/rc" starts no extension. A name without an extension ends in a dot, as in
// "rc.backup.".
TEST(DocumentServices, BackupPaths)
{
    const struct {
        std::string path;
        bool toBackup;
        std::string expected;
    } rows[] = {
        {"/m/rc.prb", true, "/m/rc.backup.prb"},          {"/m/rc.backup.prb", false, "/m/rc.prb"},
        {"/m/rc.prb", false, "/m/rc.prb"},                {"/m/backups/rc.prb", false, "/m/backups/rc.prb"},
        {"/m/rc", true, "/m/rc.backup."},                 {"rc.prb", true, "rc.backup.prb"},
        {"/m.d/rc", true, "/m.d/rc.backup."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MakeBackupPath(row.path, row.toBackup), row.expected) << row.path;
}

// The recovery question shows the lines between the first and the last that
// differ, a few of each side.
TEST(DocumentServices, RecoveryShowsWhatItWouldChange)
{
    // Nine lines exceed the six shown for one side, which leaves "(3 more lines)".
    std::string many;
    for (int i = 1; i <= 9; ++i)
        many += "n" + std::to_string(i) + "\n";
    const struct {
        std::string saved;
        std::string recovered;
        std::string expected;
    } rows[] = {
        {"a\nb\nc\n", "a\nB\nc\n", "Recovering it replaces line 2 of the file by 1 line:\n- b\n+ B"},
        {"a\nc\n", "a\nb1\nb2\nc\n", "Recovering it adds 2 lines after line 1 of the file:\n+ b1\n+ b2"},
        {"a\nb\nc\nd\n", "a\nd\n", "Recovering it replaces lines 2 to 3 of the file by 0 lines:\n- b\n- c"},
        {"", "x\n", "Recovering it adds 1 line after line 0 of the file:\n+ x"},
        {"a\n", many,
         "Recovering it replaces line 1 of the file by 9 lines:\n- a\n+ n1\n+ n2\n+ n3\n+ n4\n+ n5\n+ n6"
         "\n(3 more lines)"},
        {"a\n" + std::string(150, 'x') + "\n", "a\n",
         "Recovering it replaces line 2 of the file by 0 lines:\n- " + std::string(100, 'x') + "..."},
        // Line ends alone change nothing worth recovering.
        {"a\r\nb\r\n", "a\nb", ""},
        {"same\n", "same\n", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DescribeRecovery(row.saved, row.recovered), row.expected) << row.saved << "|" << row.recovered;
}

// Quotes keep a separator inside a piece and are themselves removed. Empty pieces count, also the
// one after a closing separator, so "a;;b;" gives four. An empty text gives no piece at all.
TEST(DocumentServices, SplitStringToList)
{
    const struct {
        std::string text;
        char separator;
        std::vector<std::string> pieces;
    } rows[] = {
        {"a \"b c\" d", ' ', {"a", "b c", "d"}},
        {"a;;b;", ';', {"a", "", "b", ""}},
        {"", ';', {}},
        {"x\"\"y", ';', {"xy"}},
        {"\"a;b\";c", ';', {"a;b", "c"}},
    };
    for (const auto& row : rows) {
        // The old entry must disappear, even when the text gives no pieces, because the function
        // replaces the list rather than adding to it.
        std::vector<std::string> pieces{"old"};
        EXPECT_EQ(SplitStringToList(pieces, row.text, row.separator), static_cast<int>(row.pieces.size()));
        EXPECT_EQ(pieces, row.pieces) << row.text;
    }
}

TEST(DocumentServices, TemplatesByName)
{
    platform::CDocManager documents;
    AddTemplates(documents);
    EXPECT_EQ(FindDocTemplateByName(documents, "Problem"), GetDocTemplate(documents, 0));
    // The template's name is looked for inside the given text, not the other way round, so extra
    // characters around "Submodel" do no harm.
    EXPECT_EQ(FindDocTemplateByName(documents, "xSubmodelabc"), GetDocTemplate(documents, 1));
    EXPECT_EQ(FindDocTemplateByName(documents, "abc"), nullptr);
    EXPECT_EQ(FindDocTemplateByName(documents, "Unknown"), nullptr);
    // The text is registered under a number first, since the lookup by number fetches it from the
    // string table and then searches it for a template's name. Here that is "Plot", at index 7.
    const utils::StringTableEntry entry[] = {{64999, "\nPlot\nPlot"}};
    utils::RegisterStringTable(entry);
    EXPECT_EQ(FindDocTemplateByString(documents, 64999), GetDocTemplate(documents, 7));
}

TEST(DocumentServices, OpenDocumentsAreFoundByExactPathOrBaseNameIgnoringCase)
{
    test::TempFolder folder;
    fs::create_directories(folder.Path() / "m");
    Touch(folder / "m/rc.prb");
    // This needs a file system that tells upper from lower case; otherwise both names would be one
    // file.
    Touch(folder / "m/RC.prb");
    platform::CDocManager documents;
    AddTemplates(documents);
    platform::CDocTemplate* problems = GetDocTemplate(documents, 0);
    platform::CDocument* lower = FindOrOpenDocument(problems, folder / "m/rc.prb", false);
    ASSERT_NE(lower, nullptr);
    // The path is reduced before it is compared: "m/../m/./rc.prb" is "m/rc.prb", so the open
    // document is returned and no second one is made.
    EXPECT_EQ(FindOrOpenDocument(problems, folder / "m/../m/./rc.prb", false), lower);
    // Two files that differ in case are two documents.
    platform::CDocument* upper = FindOrOpenDocument(problems, folder / "m/RC.prb", false);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(problems->GetDocuments().size(), 2u);
    // With the last argument true, the name without folder and extension is compared, ignoring
    // case. Both documents match "Rc", and the one opened first is returned.
    EXPECT_EQ(FindOpenDocument(problems, "Rc", true), lower);
    // A folder's name within the path is no match.
    EXPECT_EQ(FindOpenDocument(problems, "m", true), nullptr);
    // Only the given template's documents are searched, so a problem is not found among the
    // submodels.
    EXPECT_EQ(FindOpenDocument(GetDocTemplate(documents, 1), folder / "m/rc.prb"), nullptr);
    // The document was opened without a window and so has no view 0. A null document is accepted
    // too and gives null.
    EXPECT_EQ(GetDocumentView(lower, 0), nullptr);
    EXPECT_EQ(GetDocumentView(nullptr, 0), nullptr);
}

TEST(DocumentServices, ShowingASplitDocumentActivatesItsFrame)
{
    platform::CApplication& application = test::EnsureApplication();
    test::TempFolder folder;
    Touch(folder / "a.prb");
    Touch(folder / "b.prb");
    // Declared before the template, so it is destroyed after it. It has to be the main frame
    // before the documents open, as their windows are looked for in its MDI area.
    platform::CMDIFrame frame;
    application.SetMainFrame(&frame);
    platform::CMultiDocTemplate problems(
        1, "\nProblem\nProblem\nProblem files (*.prb)\n.prb\n", [] { return std::make_unique<CFileDocument>(); },
        [](platform::CDocument&) { return new platform::CView; });
    platform::CDocument* first = problems.OpenDocumentFile(folder / "a.prb");
    ASSERT_NE(first, nullptr);
    // Two rows and one column give the document a second view, which index 1 asks for below.
    problems.Frames(*first).front()->SetSplit(2, 1);
    ASSERT_NE(problems.OpenDocumentFile(folder / "b.prb"), nullptr);
    // Brings the other document to the front, so that the change of the active window can be seen.
    frame.MdiArea()->setActiveSubWindow(problems.Frames(*problems.GetDocuments()[1]).front());

    platform::CViewBase* view = ShowDocumentView(&problems, folder / "a.prb", true, 1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, first->GetViews()[1]);
    EXPECT_EQ(frame.MdiArea()->activeSubWindow(), problems.Frames(*first).front());
    // An index beyond the document's views gives null, and the document already open is not opened
    // again.
    EXPECT_EQ(ShowDocumentView(&problems, folder / "a.prb", true, 5), nullptr);
    EXPECT_EQ(problems.GetDocuments().size(), 2u);
    // The documents close while the main frame is still set and alive, since their windows belong
    // to it.
    problems.CloseAllDocuments();
    application.SetMainFrame(nullptr);
}

TEST(DocumentServices, SavesModifiedDocumentsOrTheirBackups)
{
    test::TempFolder folder;
    platform::CDocManager documents;
    AddTemplates(documents);
    Touch(folder / "rc.prb");
    Touch(folder / "fail.prb");
    platform::CDocument* rc = GetDocTemplate(documents, 0)->OpenDocumentFile(folder / "rc.prb", false);
    ASSERT_NE(rc, nullptr);
    rc->SetModifiedFlag(true);
    // A kind without automatic copies of its own gets none from the timer:
    // the user's file at the copy's name stays, and no name gets a file that
    // nothing would offer or delete.
    std::ofstream(folder / "rc.backup.prb") << "the user's";
    Touch(folder / "free.prb");
    platform::CDocument* other = GetDocTemplate(documents, 0)->OpenDocumentFile(folder / "free.prb", false);
    ASSERT_NE(other, nullptr);
    other->SetModifiedFlag(true);
    int written = 0;
    // True asks for the timer's copies, false for a real save. These documents keep no record of
    // copies, so they are passed over, and that is no failure.
    EXPECT_TRUE(SaveModifiedDocuments(documents, true, &written));
    EXPECT_EQ(written, 0);
    EXPECT_EQ(test::ReadAll(folder / "rc.backup.prb"), "the user's");
    EXPECT_FALSE(fs::exists(folder / "free.backup.prb"));
    EXPECT_EQ(rc->GetPathName(), folder / "rc.prb");
    // The modified flags must survive the timer's run, or the real save that follows would skip
    // both documents.
    EXPECT_TRUE(rc->IsModified());
    EXPECT_TRUE(other->IsModified());
    EXPECT_TRUE(SaveModifiedDocuments(documents, false));
    EXPECT_FALSE(rc->IsModified());
    EXPECT_FALSE(other->IsModified());

    // The first failure ends the run: the submodel after it stays unsaved.
    platform::CDocument* failing = GetDocTemplate(documents, 0)->OpenDocumentFile(folder / "fail.prb", false);
    // This file name makes OnSaveDocument refuse. Problems come before submodels in the order of
    // the templates, so the failure is met first.
    failing->SetModifiedFlag(true);
    Touch(folder / "s.sub");
    platform::CDocument* submodel = GetDocTemplate(documents, 1)->OpenDocumentFile(folder / "s.sub", false);
    submodel->SetModifiedFlag(true);
    // Takes any message boxes that the failed save shows, so that the test does not wait for an
    // answer.
    test::RecordedBoxes boxes;
    EXPECT_FALSE(SaveModifiedDocuments(documents, false));
    EXPECT_TRUE(submodel->IsModified());
}

// A document whose copies the timer's saves hand to it.
class CAutosavedFileDocument : public CFileDocument, public IAutosavedDocument {
public:
    // Handed out by reference, so the timer's saves and the checks work on the same record.
    CAutosavedCopy& AutosavedCopy() override { return m_copy; }
    void OfferAutosavedCopy() override {}

private:
    // Lives as long as the document. That is how the second tick knows the copy of the first as
    // its own and may write over it.
    CAutosavedCopy m_copy;
};

// The timer writes a copy only where none stands or over the document's own:
// a file of the copy's name that the user keeps stays as it is, and that
// document's copy goes to the program's own folder of copies, as does one
// whose name beside the file refuses the write. Every copy written is the
// document's to delete.
TEST(DocumentServices, AutosaveWritesNoCopyOverAFileItDidNotWrite)
{
    test::TempFolder folder;
    platform::CDocManager documents;
    documents.AddTemplate(std::make_unique<platform::CDocTemplate>(
        1, "\nProblem\nProblem\nProblem files (*.prb)\n.prb\n",
        [] { return std::make_unique<CAutosavedFileDocument>(); }));
    Touch(folder / "mine.prb");
    Touch(folder / "rc.prb");
    Touch(folder / "fail.prb");
    // Takes the name that the copy of mine.prb would have, so that copy has to go elsewhere. For
    // fail.prb the name is free, but OnSaveDocument refuses it. Only rc.prb gets its copy beside
    // the file.
    std::ofstream(folder / "mine.backup.prb") << "the user's";
    platform::CDocTemplate* problems = GetDocTemplate(documents, 0);
    platform::CDocument* mine = problems->OpenDocumentFile(folder / "mine.prb", false);
    platform::CDocument* rc = problems->OpenDocumentFile(folder / "rc.prb", false);
    platform::CDocument* fail = problems->OpenDocumentFile(folder / "fail.prb", false);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(rc, nullptr);
    ASSERT_NE(fail, nullptr);
    mine->SetModifiedFlag(true);
    rc->SetModifiedFlag(true);
    fail->SetModifiedFlag(true);
    // Worked out beforehand, so that the files and the paths recorded in the documents can be
    // compared with it.
    const std::string mineCopy = ProgramCopyPath(folder / "mine.prb", 0);
    const std::string failCopy = ProgramCopyPath(folder / "fail.prb", 0);
    test::RecordedBoxes boxes;
    // The second tick finds the copies of the first. It must write the same three files again
    // instead of taking them for someone else's and moving on to new names.
    for (int tick = 0; tick < 2; ++tick) {
        int written = 0;
        EXPECT_TRUE(SaveModifiedDocuments(documents, true, &written));
        EXPECT_EQ(written, 3) << tick;
        EXPECT_EQ(test::ReadAll(folder / "mine.backup.prb"), "the user's");
        EXPECT_EQ(test::ReadAll(folder / "rc.backup.prb"), "saved");
        EXPECT_EQ(test::ReadAll(mineCopy), "saved");
        EXPECT_EQ(test::ReadAll(failCopy), "saved");
    }
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(dynamic_cast<IAutosavedDocument*>(rc)->AutosavedCopy().Own(), folder / "rc.backup.prb");
    EXPECT_EQ(dynamic_cast<IAutosavedDocument*>(mine)->AutosavedCopy().Own(), mineCopy);
    EXPECT_EQ(dynamic_cast<IAutosavedDocument*>(fail)->AutosavedCopy().Own(), failCopy);
    // What a later start would offer: the program's copies, not the user's file.
    EXPECT_EQ(autosaverecord::Find(folder / "mine.prb"), std::vector<std::string>{mineCopy});
    // Closed without saving, each document deletes its own copy.
    for (platform::CDocument* document : {mine, rc, fail})
        dynamic_cast<IAutosavedDocument*>(document)->AutosavedCopy().Discard();
    EXPECT_FALSE(fs::exists(mineCopy));
    EXPECT_FALSE(fs::exists(failCopy));
    EXPECT_FALSE(fs::exists(folder / "rc.backup.prb"));
    // Discard deletes only what the document wrote itself, so the user's file outlives it.
    EXPECT_EQ(test::ReadAll(folder / "mine.backup.prb"), "the user's");
    problems->CloseAllDocuments();
}

// Without any name for its copy, a document's user is told once, and the
// other documents still get theirs.
TEST(DocumentServices, ADocumentWithoutACopyIsToldOnceAndStopsNoOther)
{
    test::TempFolder folder;
    const char* data = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::string oldData = data ? data : "";
    // The program's folder of copies cannot be made: a file stands there.
    fs::create_directories(folder / "data/QOR");
    // With a plain file at this place no folder of that name can be made, which closes the second
    // way for mine.prb. Its first is closed by the user's file beside it.
    Touch(folder / "data/QOR/autosave");
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    platform::CDocManager documents;
    documents.AddTemplate(std::make_unique<platform::CDocTemplate>(
        1, "\nProblem\nProblem\nProblem files (*.prb)\n.prb\n",
        [] { return std::make_unique<CAutosavedFileDocument>(); }));
    Touch(folder / "mine.prb");
    Touch(folder / "rc.prb");
    std::ofstream(folder / "mine.backup.prb") << "the user's";
    platform::CDocTemplate* problems = GetDocTemplate(documents, 0);
    platform::CDocument* mine = problems->OpenDocumentFile(folder / "mine.prb", false);
    platform::CDocument* rc = problems->OpenDocumentFile(folder / "rc.prb", false);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(rc, nullptr);
    mine->SetModifiedFlag(true);
    rc->SetModifiedFlag(true);
    test::RecordedBoxes boxes;
    // Three ticks, but one message for each document: what has been told must be remembered from
    // tick to tick.
    for (int tick = 0; tick < 3; ++tick) {
        int written = 0;
        EXPECT_TRUE(SaveModifiedDocuments(documents, true, &written));
        // Only the copy of rc.prb is counted. The missing copy of mine.prb is not reported as a
        // failed run either, since the result stays true.
        EXPECT_EQ(written, 1) << tick;
    }
    ::setenv("XDG_DATA_HOME", oldData.c_str(), 1);
    // The copy beside rc is written, but without the record no crash would
    // offer it: that is told once too.
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], "No automatic copy of '" + folder / "mine.prb" +
                                  "' can be written, so its unsaved changes would not survive a crash. Save it to "
                                  "keep them.");
    EXPECT_EQ(boxes.texts[1], "The automatic copy of '" + folder / "rc.prb" +
                                  "' is written, but the record of automatic copies cannot be written, so after a "
                                  "crash it would not be offered. Save the file to keep its changes.");
    EXPECT_EQ(test::ReadAll(folder / "mine.backup.prb"), "the user's");
    EXPECT_EQ(test::ReadAll(folder / "rc.backup.prb"), "saved");
    problems->CloseAllDocuments();
}

// The run's texts left unsaved: the problem run and every submodel, never
// another problem.
TEST(DocumentServices, TheUnsavedInputsOfARunAreItsProblemAndTheSubmodels)
{
    test::TempFolder folder;
    platform::CDocManager documents;
    AddTemplates(documents);
    for (const char* name : {"run.prb", "other.prb", "s.sub", "t.sub"})
        Touch(folder / name);
    platform::CDocument* run = GetDocTemplate(documents, 0)->OpenDocumentFile(folder / "run.prb", false);
    platform::CDocument* other = GetDocTemplate(documents, 0)->OpenDocumentFile(folder / "other.prb", false);
    platform::CDocument* s = GetDocTemplate(documents, 1)->OpenDocumentFile(folder / "s.sub", false);
    // Opened but not changed, so it must be missing from both lists below.
    GetDocTemplate(documents, 1)->OpenDocumentFile(folder / "t.sub", false);
    EXPECT_TRUE(UnsavedRunInputs(documents, folder / "run.prb").empty());
    for (platform::CDocument* document : {run, other, s})
        document->SetModifiedFlag(true);
    // The changed other.prb is left out, because a run reads only its own problem. The submodels
    // are listed whichever problem is run.
    EXPECT_EQ(UnsavedRunInputs(documents, folder / "run.prb"),
              (std::vector<std::string>{folder / "run.prb", folder / "s.sub"}));
    // The given path is compared in its reduced form, and the list holds the document's own path
    // without the "./".
    EXPECT_EQ(UnsavedRunInputs(documents, folder / "./other.prb"),
              (std::vector<std::string>{folder / "other.prb", folder / "s.sub"}));
}

TEST(DocumentServices, Folders)
{
    test::TempFolder folder;
    // Folder 0 is the program's own and needs no setting.
    EXPECT_EQ(GetModelDir(0, "/prog"), "/prog/submodels");
    EXPECT_EQ(GetModelDirs(";", "/prog"), "/prog/submodels");
    // The count includes folder 0. Model1 is set and Model2 is not, so the third piece is empty
    // and the joined text ends in a separator.
    utils::WriteRegistryDword(kKey + "\\Settings\\Dirs", "ModelCount", 3);
    utils::WriteRegistryString(kKey + "\\Settings\\Dirs", "Model1", "/lib/one");
    EXPECT_EQ(GetModelDirs(";", "/prog"), "/prog/submodels;/lib/one;");
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // Kept apart from the pointer, which still tells below whether the variable was set at all.
    const std::string savedData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
    // Without a folder in the settings the user's data folder is used, and the call creates it, as
    // the stat below confirms.
    EXPECT_EQ(GetDataDir(), folder / "share/QOR");
    struct stat status {};
    ASSERT_EQ(stat((folder / "share/QOR").c_str(), &status), 0);
    // The mask drops the bits for the file type. What remains must give access to the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // An unset variable is removed again rather than left behind as an empty one.
    if (oldData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    // The folder from the settings goes before the user's data folder, and its closing slash is
    // taken off.
    utils::WriteRegistryString(kKey + "\\Settings\\Dirs", "Data", "/work/");
    EXPECT_EQ(GetDataDir(), "/work");
    EXPECT_FALSE(GetProgramDir().empty());
}

TEST(DocumentServices, PromptFileNameOverTheSeam)
{
    {
        ScriptedFileDialog dialog("/d/x.prb", 3);
        // Goes both ways: 2 is the filter the dialog starts with, and 3 is the one it was left
        // with.
        int index = 2;
        // The first argument chooses between opening and saving. The third decides whether the
        // file name joins the folder: "/d/rc.prb" when true, just "/d" when false.
        EXPECT_EQ(PromptFileName(true, "rc.prb", true, "/d", 0, &index, "A|*.a||"), "/d/x.prb");
        EXPECT_EQ(index, 3);
        // A caller with no interest in the filter may pass null for the index.
        EXPECT_EQ(PromptFileName(false, "rc.prb", false, "/d", 0, nullptr, "A|*.a||"), "/d/x.prb");
        ASSERT_EQ(dialog.requests.size(), 2u);
        EXPECT_EQ(dialog.requests[0].title, "Open");
        EXPECT_EQ(dialog.requests[0].initialPath, "/d/rc.prb");
        EXPECT_EQ(dialog.requests[0].filterIndex, 2);
        EXPECT_EQ(dialog.requests[0].filter, "A|*.a||");
        EXPECT_EQ(dialog.requests[1].title, "Save");
        EXPECT_EQ(dialog.requests[1].initialPath, "/d");
    }
    // An empty path means that the user cancelled. The 5 that comes with it must not reach the
    // caller's index.
    ScriptedFileDialog cancelled("", 5);
    int index = 2;
    EXPECT_EQ(PromptFileName(true, "", false, "/d", 0, &index, ""), "");
    EXPECT_EQ(index, 2);
}

TEST(DocumentServices, FileOpenRemembersFolderAndFilter)
{
    test::TempFolder folder;
    fs::create_directories(folder.Path() / "my models");
    const std::string path = folder / "my models/rc.prb";
    Touch(path);
    platform::CDocManager documents;
    AddTemplates(documents);
    {
        ScriptedFileDialog dialog(path, 1);
        OnFileOpen(documents);
        ASSERT_EQ(dialog.requests.size(), 1u);
        // The entries do not follow the templates one for one. Results and Plot share a single
        // ".o" entry, Files has none, and LaTeX stands before Layout, so a filter's number must
        // not be used as a template's index.
        EXPECT_EQ(dialog.requests[0].filter,
                  "Problem files (*.prb)|*.prb|Submodel files (*.sub)|*.sub|Diagram files (*.dgm)|*.dgm|"
                  "Library files (*.lib)|*.lib|Results files (*.o)|*.o|LaTeX files (*.tex)|*.tex|"
                  "Layout files (*.lay)|*.lay|All model files (*.prb;*.mod;*.cat;*.ftn)|*.prb;*.mod;*.cat;*.ftn|"
                  "All files (*.*)|*.*|Diagrams, libraries and model files (*.dia;*.lbr;*.prb;*.mod;*.cat;*.ftn)|"
                  "*.dia;*.lbr;*.prb;*.mod;*.cat;*.ftn||");
        EXPECT_EQ(dialog.requests[0].filterIndex, 1);
        // With no folder remembered and no active document, the dialog starts in the data folder.
        EXPECT_EQ(dialog.requests[0].initialPath, GetDataDir());
    }
    EXPECT_NE(FindOpenDocument(GetDocTemplate(documents, 0), path), nullptr);
    const std::string section = kKey + "\\Layout\\Dialogs\\OpenFile";
    // The folder of the chosen file is remembered, without the file name, and the space in it must
    // survive.
    EXPECT_EQ(utils::ReadRegistryString(section, "InitDir", ""), folder / "my models");
    EXPECT_EQ(utils::ReadRegistryDword(section, "FilterIndex", 0), 1u);

    // The next File Open starts there; a cancelled one changes nothing.
    ScriptedFileDialog cancelled("", 4);
    // The cancelled dialog returns filter 4, yet the stored 1 stays.
    OnFileOpen(documents);
    ASSERT_EQ(cancelled.requests.size(), 1u);
    EXPECT_EQ(cancelled.requests[0].initialPath, folder / "my models");
    EXPECT_EQ(utils::ReadRegistryDword(section, "FilterIndex", 0), 1u);
}

TEST(DocumentServices, FileOpenStartsAtTheActiveDocumentAndOpensSeveral)
{
    test::TempFolder folder;
    fs::create_directories(folder.Path() / "a");
    fs::create_directories(folder.Path() / "b");
    const std::vector<std::string> chosen = {folder / "b/one.prb", folder / "b/two.prb"};
    for (const std::string& path : chosen)
        Touch(path);
    platform::CDocManager documents;
    AddTemplates(documents);
    std::vector<platform::FileDialogRequest> requests;
    // A seam of its own, because several files have to be returned: the full list goes through
    // selectedFiles and the result is only the first of them. The pointer is tested because a
    // request may come without it.
    const platform::FileDialogSeam previous = platform::SetFileDialogSeam([&](const platform::FileDialogRequest& request) {
        requests.push_back(request);
        if (request.selectedFiles)
            *request.selectedFiles = chosen;
        return chosen.front();
    });
    // Only the folder of the active document matters to the dialog; no file current.prb is ever
    // created.
    OnFileOpen(documents, {}, folder / "a/current.prb");
    // From a diagram or a library window the dialog shows diagrams,
    // libraries and model files, whatever a text window chose last.
    OnFileOpen(documents, {}, folder / "a/drawing.DIA");
    OnFileOpen(documents, {}, folder / "a/symbols.lbr");
    // Put back before the checks, since a failing ASSERT leaves the test at once and the lambda
    // refers to its locals.
    platform::SetFileDialogSeam(previous);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].initialPath, folder / "a");
    // The first of these came from "drawing.DIA", so the case of the extension makes no
    // difference.
    for (const std::size_t i : {1u, 2u}) {
        const std::string& filter = requests[i].filter;
        std::size_t at = 0;
        // Filter numbers start at one and each entry has two parts, so every step skips two bars.
        // In "A|*.a|B|*.b||" number 2 moves from 0 past the bars at 1 and 5 to 6, where "B"
        // begins.
        for (int entry = 1; entry < requests[i].filterIndex; ++entry)
            at = filter.find('|', filter.find('|', at) + 1) + 1;
        EXPECT_EQ(filter.substr(at, filter.find('|', at) - at),
                  "Diagrams, libraries and model files (*.dia;*.lbr;*.prb;*.mod;*.cat;*.ftn)")
            << requests[i].filterIndex;
    }
    for (const std::string& path : chosen)
        EXPECT_NE(FindOpenDocument(GetDocTemplate(documents, 0), path), nullptr) << path;
}

TEST(DocumentServices, FileOpenKindsUseTheirTemplate)
{
    test::TempFolder folder;
    const std::string path = folder / "run.o";
    Touch(path);
    platform::CDocManager documents;
    AddTemplates(documents);
    {
        ScriptedFileDialog dialog(path);
        // The command decides the template. This one opens the file as a plot, although results
        // text has the same extension, and it starts the dialog at entry 5, the results files.
        EXPECT_TRUE(OnFileOpenKind(documents, 6079));
        ASSERT_EQ(dialog.requests.size(), 1u);
        EXPECT_EQ(dialog.requests[0].filterIndex, 5);
    }
    EXPECT_NE(FindOpenDocument(GetDocTemplate(documents, doctemplate::Plot), path), nullptr);
    EXPECT_EQ(FindOpenDocument(GetDocTemplate(documents, doctemplate::ResultText), path), nullptr);
    // A new manager, in which the file is not yet open as a plot.
    platform::CDocManager fresh;
    AddTemplates(fresh);
    {
        // The dialog is left at filter 2, the submodels, and the file still opens as results text:
        // the filter is remembered but does not choose the template.
        ScriptedFileDialog dialog(path, 2);
        EXPECT_TRUE(OnFileOpenKind(fresh, 6078));
    }
    EXPECT_NE(FindOpenDocument(GetDocTemplate(fresh, doctemplate::ResultText), path), nullptr);
    EXPECT_EQ(utils::ReadRegistryDword(kKey + "\\Layout\\Dialogs\\OpenFile", "FilterIndex", 0), 2u);
    // A number that stands for no kind is refused by returning false.
    EXPECT_FALSE(OnFileOpenKind(fresh, 6075));
}

TEST(DocumentServices, ViewerStartsFromAnArgumentVector)
{
    test::TempFolder folder;
    const std::string viewer = folder / "viewer";
    const std::string out = folder / "args.txt";
    // The marker tells that the arguments are all written.
    std::ofstream(viewer) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out << "'\n: > '"
                          << out << ".done'\n";
    ::chmod(viewer.c_str(), 0755);
    // The name of the setting is the kind followed by "Viewer".
    utils::WriteRegistryString(kKey + "\\Settings\\Run", "PDFViewer", viewer);
    // A shell would split this name at the blanks, drop the quotes and run what is in the
    // brackets. If it arrives as one unchanged argument, no shell took part in the call.
    const std::string file = folder / "a \"b\" $(x); c.pdf";
    OpenWithViewer("PDF", file);
    // The bound only ends a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The viewer runs on its own after the call returns, so the test waits for the marker, which
    // the script creates last.
    while (!fs::exists(out + ".done") && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream lines(out);
    std::string line;
    std::vector<std::string> arguments;
    while (std::getline(lines, line))
        arguments.push_back(line);
    EXPECT_EQ(arguments, std::vector<std::string>{file});

    // Neither a setting nor a desktop opener: the message names the extension.
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    // The search path holds only the test folder, so no desktop opener can be found in it.
    setenv("PATH", folder.Path().c_str(), 1);
    test::RecordedBoxes boxes;
    OpenWithViewer("ps", "/x.ps");
    // This call adds no message: the list below holds just the one for "ps".
    OpenWithViewer("txt", "/x.txt");
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"No application has been defined for viewing ps files. Use "
                                                    "Preferences-Options and command and Tools tab to configure the "
                                                    "application."});
}

// Each step removes the source that won before, so the next one in line has to answer.
TEST(DocumentServices, JavaRuntimeFromSettingThenJavaHomeThenPath)
{
    test::TempFolder folder;
    fs::create_directories(folder.Path() / "jdk/bin");
    fs::create_directories(folder.Path() / "bin");
    // Two candidates, one reached through JAVA_HOME and one through PATH, so that the result shows
    // which of them was used.
    for (const char* java : {"jdk/bin/java", "bin/java"}) {
        Touch(folder / java);
        ::chmod((folder / java).c_str(), 0755);
    }
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    const char* home = std::getenv("JAVA_HOME");
    const std::string savedHome = home ? home : "";

    // The setting may be a whole command line. Blanks, arguments and the line end are cut off and
    // only the program remains; it is returned although the test creates no such file.
    utils::WriteRegistryString(kKey + "\\Settings\\Run", "JavaRuntime", " /opt/java -jar \"%1\" %*\r\n");
    EXPECT_EQ(GetJavaRuntimeCommand(), "/opt/java");
    // An empty setting counts as none. JAVA_HOME and PATH now both lead to a runtime, and
    // JAVA_HOME wins.
    utils::WriteRegistryString(kKey + "\\Settings\\Run", "JavaRuntime", "");
    setenv("JAVA_HOME", (folder / "jdk").c_str(), 1);
    setenv("PATH", (folder / "bin").c_str(), 1);
    EXPECT_EQ(GetJavaRuntimeCommand(), folder / "jdk/bin/java");
    unsetenv("JAVA_HOME");
    EXPECT_EQ(GetJavaRuntimeCommand(), folder / "bin/java");
    // The folder itself holds no java, only its subfolders do, and these are not searched. With no
    // source left the answer is empty.
    setenv("PATH", folder.Path().c_str(), 1);
    EXPECT_EQ(GetJavaRuntimeCommand(), "");

    setenv("PATH", savedPath.c_str(), 1);
    // The variable was removed above, so there is something to do only if it had been set at the
    // start.
    if (home)
        setenv("JAVA_HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace vexdesk
