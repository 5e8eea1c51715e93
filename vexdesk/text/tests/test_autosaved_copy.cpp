// Which automatic copies a document offers, takes and deletes: only those
// the program recorded as written, never a file it did not write.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "utils/MessageSink.h"
#include "vexdesk/text/base/AutosaveRecord.h"
#include "vexdesk/text/base/AutosavedCopy.h"
#include "vexdesk/text/base/DocumentBackup.h"

namespace {

namespace fs = std::filesystem;
using vexdesk::CAutosavedCopy;
using Outcome = CAutosavedCopy::Outcome;

// The program's record and folder of copies are the test's own.
class AutosavedCopyTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (const char* data = std::getenv("XDG_DATA_HOME"))
            m_data = data;
        ::setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        TempFolderTest::TearDown();
    }
    void Put(const std::string& name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }
    // As the program writes its copy of the document: the file, then the record.
    void PutCopy(const std::string& name, const std::string& text, const std::string& document)
    {
        Put(name, text);
        ASSERT_TRUE(vexdesk::autosaverecord::Add(Path(name), Path(document)));
    }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_data;
};

TEST_F(AutosavedCopyTest, EachOfferEndsAsTheAnswerSaysAndDeletesOnlyWhatItMay)
{
    // answer: 1 Yes, 0 No, -1 closed unanswered. taken: what the taker
    // answers when asked; -1: never asked.
    const struct {
        const char* name;
        const char* copy;  // null: no copy; "/": a folder of that name
        int answer;
        int taken;
        Outcome outcome;
        bool copyLeft;
        bool owned;
    } rows[] = {
        {"no copy", nullptr, 1, -1, Outcome::None, false, false},
        {"same lines, other line ends", "a\r\nb\r\n", 1, -1, Outcome::Equal, false, false},
        {"a folder of that name", "/", 1, -1, Outcome::None, true, false},
        {"declined", "a\nc\n", 0, -1, Outcome::Declined, false, false},
        {"closed unanswered", "a\nc\n", -1, -1, Outcome::Kept, true, false},
        {"taken", "a\nc\n", 1, 1, Outcome::Taken, true, true},
        {"taking failed", "a\nc\n", 1, 0, Outcome::NotTaken, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(Path("u.backup.prb"));
        Put("u.prb", "a\nb\n");
        if (row.copy && std::string(row.copy) == "/")
            fs::create_directory(Path("u.backup.prb"));
        else if (row.copy)
            PutCopy("u.backup.prb", row.copy, "u.prb");
        CAutosavedCopy copy;
        std::vector<std::string> questions;
        std::vector<std::string> taken;
        const Outcome outcome = copy.Offer(
            Path("u.prb"), vexdesk::DescribeRecovery,
            [&](const std::string& question) {
                questions.push_back(question);
                return row.answer < 0 ? std::nullopt : std::optional<bool>(row.answer == 1);
            },
            [&](const std::string& path) {
                taken.push_back(path);
                return row.taken == 1;
            });
        EXPECT_EQ(outcome, row.outcome);
        EXPECT_EQ(fs::exists(Path("u.backup.prb")), row.copyLeft);
        EXPECT_EQ(copy.Own(), row.owned ? Path("u.backup.prb") : std::string());
        EXPECT_EQ(taken.size(), row.taken >= 0 ? 1u : 0u);
        const bool asked = row.outcome == Outcome::Declined || row.outcome == Outcome::Kept ||
                           row.outcome == Outcome::Taken || row.outcome == Outcome::NotTaken;
        ASSERT_EQ(questions.size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_EQ(questions[0].rfind("There is a version of the file\n" + Path("u.prb") +
                                             " saved automatically.\nDo you want to recover this version?\n\n"
                                             "Recovering it replaces line 2 of the file by 1 line:\n- b\n+ c\n\n"
                                             "The copy was saved at ",
                                         0),
                      0u)
                << questions[0];
            EXPECT_NE(questions[0].find("Yes takes it into the window as an unsaved change (Undo returns to the file "
                                        "as saved), which a save or a run writes to the file; No deletes the copy."),
                      std::string::npos);
        }
        // Whatever the offer left that is not the document's stays through
        // the document's save or close.
        copy.Discard();
        EXPECT_EQ(fs::exists(Path("u.backup.prb")), row.copyLeft && !row.owned);
        EXPECT_EQ(Read("u.prb"), "a\nb\n");
    }
}

// A file of the copy's name that the document neither wrote nor offered is
// the user's: never replaced, never deleted.
TEST_F(AutosavedCopyTest, OnlyTheDocumentsOwnCopyIsWrittenOverOrDeleted)
{
    const std::string copyPath = vexdesk::DocumentBackupPath(Path("page.html"));
    ASSERT_EQ(copyPath, Path("page.backup.html"));
    CAutosavedCopy copy;
    EXPECT_TRUE(copy.MayWrite(copyPath));
    Put("page.backup.html", "the user's own");
    EXPECT_FALSE(copy.MayWrite(copyPath));
    copy.Discard();
    EXPECT_EQ(Read("page.backup.html"), "the user's own");
    // A link that leads nowhere is not written through either.
    fs::remove(copyPath);
    fs::create_symlink(Path("elsewhere"), copyPath);
    EXPECT_FALSE(copy.MayWrite(copyPath));
    fs::remove(copyPath);

    Put("page.backup.html", "written by the document");
    copy.Written(copyPath, Path("page.html"));
    EXPECT_TRUE(copy.MayWrite(copyPath));
    copy.Discard();
    EXPECT_FALSE(fs::exists(copyPath));
    // Discarded once, the name is free again and nothing more is deleted.
    Put("page.backup.html", "the user's again");
    copy.Discard();
    EXPECT_TRUE(fs::exists(copyPath));
}

// A file at the copy's name that the program did not write, or changed since
// it did, is never offered, written over or deleted: the document's copy
// goes to the program's own folder, and that one is offered after a crash.
TEST_F(AutosavedCopyTest, AFileAtTheCopysNameThatIsNotTheProgramsStaysAndTheCopyGoesElsewhere)
{
    const struct {
        const char* name;
        std::function<void()> make;
    } rows[] = {
        {"the user's own", [this] { Put("u.backup.prb", "the user's\n"); }},
        {"the user's own, 66 MiB",
         [this] {
             Put("u.backup.prb", "");
             fs::resize_file(Path("u.backup.prb"), std::uintmax_t{66} << 20);
         }},
        {"the program's, changed since",
         [this] {
             PutCopy("u.backup.prb", "a\nc\n", "u.prb");
             Put("u.backup.prb", "the user's now\n");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(Path("data"));
        Put("u.prb", "a\nb\n");
        row.make();
        const auto userSize = fs::file_size(Path("u.backup.prb"));
        std::vector<std::string> questions;
        const auto ask = [&](const std::string& question) {
            questions.push_back(question);
            return false;
        };
        const auto take = [](const std::string&) { return true; };
        CAutosavedCopy opened;
        EXPECT_EQ(opened.Offer(Path("u.prb"), vexdesk::DescribeRecovery, ask, take), Outcome::None);
        EXPECT_TRUE(questions.empty());

        // The session edits and the timer writes the copy.
        EXPECT_FALSE(opened.MayWrite(Path("u.backup.prb")));
        const std::string target = opened.Target(Path("u.prb"));
        ASSERT_EQ(target, vexdesk::ProgramCopyPath(Path("u.prb"), 0));
        EXPECT_EQ(target.rfind(Path("data/QOR/autosave/u-"), 0), 0u) << target;
        EXPECT_EQ(target.substr(target.size() - 11), ".backup.prb");
        std::ofstream(target, std::ios::binary) << "a\nedited\n";
        opened.Written(target, Path("u.prb"));
        EXPECT_EQ(opened.Target(Path("u.prb")), target);

        // After a crash the next start offers that copy, and No deletes it alone.
        CAutosavedCopy next;
        EXPECT_EQ(next.Offer(Path("u.prb"), vexdesk::DescribeRecovery, ask, take), Outcome::Declined);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_NE(questions[0].find("- b\n+ edited"), std::string::npos) << questions[0];
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(fs::file_size(Path("u.backup.prb")), userSize);
        EXPECT_EQ(Read("u.prb"), "a\nb\n");
    }
}

// The program's copy too large to compare is still the user's work: it is
// offered, with a word on why no change is shown.
TEST_F(AutosavedCopyTest, ACopyTooLargeToCompareIsOfferedAllTheSame)
{
    Put("big.prb", "a\n");
    Put("big.backup.prb", "");
    fs::resize_file(Path("big.backup.prb"), std::uintmax_t{66} << 20);
    ASSERT_TRUE(vexdesk::autosaverecord::Add(Path("big.backup.prb"), Path("big.prb")));
    std::string question;
    std::string taken;
    CAutosavedCopy copy;
    EXPECT_EQ(copy.Offer(
                  Path("big.prb"), vexdesk::DescribeRecovery,
                  [&](const std::string& text) {
                      question = text;
                      return true;
                  },
                  [&](const std::string& path) {
                      taken = path;
                      return true;
                  }),
              Outcome::Taken);
    EXPECT_NE(question.find("The file or the copy is larger than 64 MiB, too large to show what recovering it "
                            "changes."),
              std::string::npos)
        << question;
    EXPECT_EQ(taken, Path("big.backup.prb"));
    EXPECT_EQ(copy.Own(), Path("big.backup.prb"));
}

// Copies from two crashes: the newer is offered, and once it is answered the
// older goes too. A copy the program did not record is not touched.
TEST_F(AutosavedCopyTest, TheNewestRecordedCopyIsOfferedAndTheOlderGoWithIt)
{
    Put("u.prb", "a\n");
    PutCopy("u.backup.prb", "a\nolder\n", "u.prb");
    fs::last_write_time(Path("u.backup.prb"), fs::last_write_time(Path("u.backup.prb")) - std::chrono::hours(1));
    ASSERT_TRUE(vexdesk::autosaverecord::Add(Path("u.backup.prb"), Path("u.prb")));
    const std::string newer = vexdesk::ProgramCopyPath(Path("u.prb"), 0);
    std::ofstream(newer, std::ios::binary) << "a\nnewer\n";
    ASSERT_TRUE(vexdesk::autosaverecord::Add(newer, Path("u.prb")));
    Put("other.backup.prb", "a\n");
    EXPECT_EQ(vexdesk::autosaverecord::Find(Path("u.prb")), (std::vector<std::string>{newer, Path("u.backup.prb")}));

    std::string question;
    CAutosavedCopy copy;
    EXPECT_EQ(copy.Offer(
                  Path("u.prb"), vexdesk::DescribeRecovery,
                  [&](const std::string& text) {
                      question = text;
                      return true;
                  },
                  [](const std::string&) { return true; }),
              Outcome::Taken);
    EXPECT_NE(question.find("+ newer"), std::string::npos) << question;
    EXPECT_TRUE(fs::exists(newer));
    EXPECT_FALSE(fs::exists(Path("u.backup.prb")));
    EXPECT_TRUE(fs::exists(Path("other.backup.prb")));
    // Saved, the document deletes the copy it took.
    copy.Discard();
    EXPECT_FALSE(fs::exists(newer));
    EXPECT_TRUE(vexdesk::autosaverecord::Find(Path("u.prb")).empty());
}

// Any byte but NUL may be in a path; a damaged line of the record is skipped.
TEST_F(AutosavedCopyTest, TheRecordKeepsEveryPathAndSkipsWhatItCannotRead)
{
    const std::string odd = Path("a\tb%41\nc.backup.prb");
    Put("a\tb%41\nc.backup.prb", "x");
    ASSERT_TRUE(vexdesk::autosaverecord::Add(odd, Path("a\tb%41\nc.prb")));
    const std::string record = Path("data/QOR/autosave/copies");
    std::ofstream(record, std::ios::app) << "no tabs here\n\t\t\t\n" << Path("x") << "\t" << Path("y") << "\tten\t1\n";
    EXPECT_EQ(vexdesk::autosaverecord::Find(Path("a\tb%41\nc.prb")), std::vector<std::string>{odd});
    EXPECT_TRUE(vexdesk::autosaverecord::Holds(odd, Path("a\tb%41\nc.prb")));
    // The same file by another name is the same document.
    fs::create_directory(Path("sub"));
    fs::create_symlink(dir, Path("sub/link"));
    EXPECT_EQ(vexdesk::autosaverecord::Find(Path("sub/../sub/link/a\tb%41\nc.prb")), std::vector<std::string>{odd});
    EXPECT_FALSE(vexdesk::autosaverecord::Holds(odd, Path("other.prb")));
    EXPECT_EQ(fs::status(Path("data/QOR/autosave")).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(AutosavedCopy, QuestionWithoutATimeStillSaysWhatEachAnswerDoes)
{
    EXPECT_EQ(CAutosavedCopy::Question("/m/u.prb", "Recovering it adds 1 line after line 2 of the file:\n+ x", ""),
              "There is a version of the file\n/m/u.prb saved automatically.\nDo you want to recover this version?\n\n"
              "Recovering it adds 1 line after line 2 of the file:\n+ x\n\nYes takes it into the window as an unsaved "
              "change (Undo returns to the file as saved), which a save or a run writes to the file; No deletes the "
              "copy.");
}

// Yes, taking the copy, loses nothing and is the default; only No deletes,
// and a box closed unanswered (Cancel) gives no answer.
TEST(AutosavedCopy, TheQuestionBoxDefaultsToTakingTheCopy)
{
    const struct {
        int box;
        std::optional<bool> answer;
    } rows[] = {
        {utils::MessageResult::Yes, true},
        {utils::MessageResult::No, false},
        {utils::MessageResult::Cancel, std::nullopt},
    };
    for (const auto& row : rows) {
        unsigned int style = 0;
        const utils::MessageSink previous =
            utils::SetMessageSink([&](const std::string&, unsigned int shown, unsigned int) {
                style = shown;
                return row.box;
            });
        EXPECT_EQ(vexdesk::AskToRecoverCopy("?"), row.answer) << row.box;
        utils::SetMessageSink(previous);
        EXPECT_EQ(style & utils::MessageStyle::DefaultButtonMask, 0u);
        EXPECT_EQ(style & 0xFu, utils::MessageStyle::YesNo);
    }
}

}  // namespace
