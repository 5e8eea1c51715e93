/*
 * Checks how document templates read their description string, how the manager picks a template
 * for a file, and how documents save, close and notify views. CRecordingDoc replaces writing with
 * a log, so the paths under /m need not exist. Message boxes are answered from a scripted list and
 * the save dialog through a seam. Documents belong to their template, so a test that keeps a
 * document pointer also keeps its template or manager alive.
 */
#include "platform/DocTemplate.h"
#include "platform/Seams.h"

#include "platform/tests/TestSupport.h"
#include "utils/MessageSink.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Records what the document was asked to do.
class CRecordingDoc : public CDocument {
public:
    // The path is logged before the outcome is known, so failed attempts are listed too. A name
    // containing "broken" fails; for others the base class decides.
    bool OnOpenDocument(const std::string& path) override
    {
        opened.push_back(path);
        return path.find("broken") == std::string::npos && CDocument::OnOpenDocument(path);
    }
    // Nothing reaches the disk. IsSavingCopy is asked here because it describes the save in
    // progress; failSave makes the attempt fail after it was logged.
    bool OnSaveDocument(const std::string& path) override
    {
        saved.push_back(path);
        copies.push_back(IsSavingCopy());
        return !failSave;
    }
    std::vector<std::string> opened;
    std::vector<std::string> saved;
    std::vector<bool> copies;
    bool failSave = false;
};

// Keeps sender and hint of each update, so a test can see both who was told and what was passed
// on.
class CRecordingView : public CViewBase {
public:
    void OnUpdate(CViewBase* sender, long hint, void*) override { updates.push_back({sender, hint}); }
    std::vector<std::pair<CViewBase*, long>> updates;
};

using test::ScriptedBoxes;

// The string holds seven fields separated by line breaks. The factory makes CRecordingDoc, which
// is what allows the static_cast in the tests below.
std::unique_ptr<CDocTemplate> ProblemTemplate()
{
    return std::make_unique<CDocTemplate>(
        225, "Text editor\nProblem\nProblem\nMorvex Problem Text Files (*.prb)\n.prb\nMorvex.Problem\nMorvex Problem",
        [] { return std::make_unique<CRecordingDoc>(); });
}

TEST(DocTemplate, DocStringFieldsAndFilter)
{
    const auto problem = ProblemTemplate();
    EXPECT_EQ(problem->GetDocString(DocString::WindowTitle), "Text editor");
    EXPECT_EQ(problem->GetDocString(DocString::FileNewName), "Problem");
    EXPECT_EQ(problem->GetDocString(DocString::RegFileTypeName), "Morvex Problem");
    EXPECT_EQ(problem->DefaultExtension(), ".prb");
    // Built from two fields: the fourth is the visible text and the fifth, ".prb", becomes the
    // pattern "*.prb" after the bar.
    EXPECT_EQ(problem->FileFilter(), "Morvex Problem Text Files (*.prb)|*.prb");

    // The file list's string has only two fields.
    CDocTemplate fileList(212, "File manager\nFile List", {});
    // Fields past the end of a short string read as empty. Without an extension there is no
    // filter, and no file matches.
    EXPECT_EQ(fileList.GetDocString(DocString::DocName), "File List");
    EXPECT_EQ(fileList.GetDocString(DocString::FilterExt), "");
    EXPECT_EQ(fileList.FileFilter(), "");
    EXPECT_EQ(fileList.MatchDocType("/tmp/a.prb"), MatchConfidence::No);
}

TEST(DocTemplate, ExtensionMatchIgnoresCase)
{
    const auto problem = ProblemTemplate();
    // Only the last extension counts, as a whole: "rc.prb.o" ends in .o, "rcprb" has no dot, and
    // .prbx is longer than .prb.
    const std::pair<const char*, MatchConfidence> rows[] = {
        {"/m/rc.prb", MatchConfidence::Native},   {"/m/RC.PRB", MatchConfidence::Native},
        {"/m/rc.Prb", MatchConfidence::Native},   {"/m/rc.prb.o", MatchConfidence::No},
        {"/m/rcprb", MatchConfidence::No},        {"/m/rc.mod", MatchConfidence::No},
        {"/m/rc.prbx", MatchConfidence::No},
    };
    for (const auto& [path, expected] : rows)
        EXPECT_EQ(problem->MatchDocType(path), expected) << path;
}

TEST(DocTemplate, OneDocumentPerFileAndTemplate)
{
    CDocManager manager;
    // The manager owns the template; the reference stays usable as long as the manager lives.
    CDocTemplate& problem = manager.AddTemplate(ProblemTemplate());
    // Two templates on ".o": the first registered takes the file.
    CDocTemplate& result = manager.AddTemplate(std::make_unique<CDocTemplate>(228, "\nResult\nResult\nR (*.o)\n.o", nullptr));
    // Neither .o template has a document factory, and files still open through both.
    CDocTemplate& plot = manager.AddTemplate(std::make_unique<CDocTemplate>(224, "\nPlot\nPlot\nP (*.o)\n.o", nullptr));

    CDocument* first = manager.OpenDocumentFile("/m/rc.prb");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTitle(), "rc.prb");
    EXPECT_FALSE(first->IsModified());
    // Another spelling of the same file has to find the open document; comparing the raw strings
    // would open it twice.
    EXPECT_EQ(manager.OpenDocumentFile("/m/./rc.prb"), first);
    EXPECT_EQ(problem.GetDocuments().size(), 1u);
    EXPECT_EQ(manager.FindTemplateFor("/m/rc.prb"), &problem);
    // For a path already open in the template the answer changes from Native to AlreadyOpen.
    EXPECT_EQ(problem.MatchDocType("/m/rc.prb"), MatchConfidence::AlreadyOpen);

    CDocument* listing = manager.OpenDocumentFile("/m/rc.o");
    EXPECT_EQ(listing->GetDocTemplate(), &result);
    // The plot template opens the same file as a document of its own.
    CDocument* plotted = plot.OpenDocumentFile("/m/rc.o");
    EXPECT_NE(plotted, listing);
    EXPECT_EQ(plot.OpenDocumentFile("/m/rc.o"), plotted);

    // A file that cannot be read makes no document.
    EXPECT_EQ(manager.OpenDocumentFile("/m/broken.prb"), nullptr);
    // Still one: the document that failed to open is not left behind in the template.
    EXPECT_EQ(problem.GetDocuments().size(), 1u);

    // Unknown extension: the box names the file and why; an over-long
    // name says so.
    ScriptedBoxes boxes;
    EXPECT_EQ(manager.OpenDocumentFile("/m/rc.xyz"), nullptr);
    // This file exists, so the reason given is the missing template and not a system error.
    EXPECT_EQ(manager.OpenDocumentFile("/proc/self/status"), nullptr);
    // 300 characters exceed the 255 bytes Linux allows for one file name, so the system's own
    // message appears in the box.
    const std::string overLong = "/tmp/" + std::string(300, 'n');
    EXPECT_EQ(manager.OpenDocumentFile(overLong), nullptr);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                               "Failed to open document:\n/m/rc.xyz\nNo such file or directory",
                               "Failed to open document:\n/proc/self/status\nno window opens files of this kind",
                               "Failed to open document:\n" + overLong + "\nFile name too long"}));

    // New documents are numbered by the template's new-file name.
    EXPECT_EQ(problem.OpenDocumentFile({})->GetTitle(), "Problem1");
    // An empty path asks for a new document. The count is the template's own, and rc.prb, opened
    // from a file, did not use up a number.
    EXPECT_EQ(problem.OpenDocumentFile({})->GetTitle(), "Problem2");
}

TEST(Document, SaveModifiedQuestion)
{
    // saves counts attempts, so a failed save counts as one; questions counts the message boxes
    // shown.
    struct Row {
        bool modified;
        std::deque<int> answers;
        std::string fileAnswer;  // the save dialog's answer for an untitled document
        bool untitled;
        bool failSave;
        bool expected;
        std::size_t saves;
        std::size_t questions;
    };
    // The expected value tells whether closing may go on. Yes with a failing save gives one
    // attempt and false, so the changes are not lost; No gives true without a save; a cancelled
    // save dialog gives false with no attempt.
    const Row rows[] = {
        {false, {}, "", false, false, true, 0, 0},
        {true, {utils::MessageResult::Yes}, "", false, false, true, 1, 1},
        {true, {utils::MessageResult::No}, "", false, false, true, 0, 1},
        {true, {utils::MessageResult::Cancel}, "", false, false, false, 0, 1},
        {true, {utils::MessageResult::Yes}, "", false, true, false, 1, 1},
        {true, {utils::MessageResult::Yes}, "", true, false, false, 0, 1},  // save dialog cancelled
        {true, {utils::MessageResult::Yes}, "/m/new.prb", true, false, true, 1, 1},
    };
    // Each row gets its own template, so the numbering starts again and an untitled document is
    // called Problem1 every time.
    for (const Row& row : rows) {
        auto problem = ProblemTemplate();
        auto* document = static_cast<CRecordingDoc*>(problem->OpenDocumentFile(row.untitled ? "" : "/m/rc.prb"));
        ASSERT_NE(document, nullptr);
        document->failSave = row.failSave;
        document->SetModifiedFlag(row.modified);
        ScriptedBoxes boxes(row.answers);
        // The seam is shared by the whole program and the function refers to row, so it has to be
        // cleared before the row ends.
        SetFileDialogSeam([&row](const FileDialogRequest& request) {
            EXPECT_FALSE(request.open);
            return row.fileAnswer;
        });
        EXPECT_EQ(document->SaveModified(), row.expected);
        SetFileDialogSeam({});
        EXPECT_EQ(document->saved.size(), row.saves);
        ASSERT_EQ(boxes.texts.size(), row.questions);
        if (row.questions) {
            EXPECT_EQ(boxes.texts[0], row.untitled ? "Save changes to Problem1?" : "Save changes to rc.prb?");
        }
        if (row.saves && !row.failSave) {
            EXPECT_FALSE(document->IsModified());
            if (row.untitled) {
                EXPECT_EQ(document->GetPathName(), "/m/new.prb");
            }
        }
    }
}

TEST(Document, SaveToAnotherPathKeepsNameAndModifiedFlag)
{
    auto problem = ProblemTemplate();
    auto* document = static_cast<CRecordingDoc*>(problem->OpenDocumentFile("/m/rc.prb"));
    document->SetModifiedFlag();

    // A backup copy: the document's own file is still out of date.
    ASSERT_TRUE(document->DoSave("/m/rc.prb.bak", false));
    // Writing a copy elsewhere changes neither path, title nor flag, because the document's own
    // file still lacks the changes.
    EXPECT_EQ(document->GetPathName(), "/m/rc.prb");
    EXPECT_EQ(document->GetTitle(), "rc.prb");
    EXPECT_TRUE(document->IsModified());

    // Saving onto its own path without renaming brings the file up to date.
    ASSERT_TRUE(document->DoSave("/m/rc.prb", false));
    EXPECT_FALSE(document->IsModified());

    // Set again because the save before cleared it; otherwise the check after the renaming save
    // would prove nothing.
    document->SetModifiedFlag();
    ASSERT_TRUE(document->DoSave("/m/other.prb", true));
    EXPECT_EQ(document->GetPathName(), "/m/other.prb");
    EXPECT_EQ(document->GetTitle(), "other.prb");
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->saved, (std::vector<std::string>{"/m/rc.prb.bak", "/m/rc.prb", "/m/other.prb"}));
    // Only the backup is written as a copy the document does not take.
    EXPECT_EQ(document->copies, (std::vector<bool>{true, false, false}));
}

TEST(Document, UpdateAllViewsSkipsTheSenderAndCarriesTheHint)
{
    // Declared before the views and so destroyed after them: a view that leaves its document on
    // destruction still finds it.
    CDocument document;
    CRecordingView a;
    CRecordingView b;
    CRecordingView c;
    document.AddView(&a);
    document.AddView(&b);
    document.AddView(&c);
    // b is the sender and is skipped, since it already shows its own change; a and c get the hint
    // 7.
    document.UpdateAllViews(&b, 7);
    EXPECT_EQ(a.updates, (std::vector<std::pair<CViewBase*, long>>{{&b, 7}}));
    EXPECT_TRUE(b.updates.empty());
    EXPECT_EQ(c.updates.size(), 1u);
    {
        // Destroyed while still attached. It has to leave the document by itself, or the next
        // update would call a dead view.
        CRecordingView gone;
        document.AddView(&gone);
    }
    EXPECT_EQ(document.GetViews().size(), 3u);
    document.RemoveView(&c);
    EXPECT_EQ(c.GetDocument(), nullptr);
    // A null sender skips nobody, yet c stays at one update because it was removed before.
    document.UpdateAllViews(nullptr);
    EXPECT_EQ(c.updates.size(), 1u);
}

TEST(Document, CloseAsksThenLeavesTheTemplate)
{
    auto problem = ProblemTemplate();
    CDocument* document = problem->OpenDocumentFile("/m/rc.prb");
    document->SetModifiedFlag();
    {
        // Cancel leaves the document in the template, so the pointer is still good for the second
        // attempt.
        ScriptedBoxes boxes({utils::MessageResult::Cancel});
        document->OnFileClose();
    }
    EXPECT_EQ(problem->GetDocuments().size(), 1u);
    {
        ScriptedBoxes boxes({utils::MessageResult::No});
        // After No the template drops the document, and the pointer must not be used again.
        document->OnFileClose();
    }
    EXPECT_TRUE(problem->GetDocuments().empty());
}

}  // namespace
