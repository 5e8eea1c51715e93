// Which automatic copies a document offers, takes and deletes: never a file
// it did not write or offer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "utils/MessageSink.h"
#include "vexdesk/text/base/AutosavedCopy.h"
#include "vexdesk/text/base/DocumentBackup.h"

namespace {

namespace fs = std::filesystem;
using vexdesk::CAutosavedCopy;
using Outcome = CAutosavedCopy::Outcome;

class AutosavedCopyTest : public TempFolderTest {
protected:
    void Put(const std::string& name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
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
        {"a folder of that name", "/", 1, -1, Outcome::Unreadable, true, false},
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
            Put("u.backup.prb", row.copy);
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
                                        "as saved); No deletes the copy."),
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

    copy.Written(copyPath);
    Put("page.backup.html", "written by the document");
    EXPECT_TRUE(copy.MayWrite(copyPath));
    copy.Discard();
    EXPECT_FALSE(fs::exists(copyPath));
    // Discarded once, the name is free again and nothing more is deleted.
    Put("page.backup.html", "the user's again");
    copy.Discard();
    EXPECT_TRUE(fs::exists(copyPath));
}

TEST(AutosavedCopy, QuestionWithoutATimeStillSaysWhatEachAnswerDoes)
{
    EXPECT_EQ(CAutosavedCopy::Question("/m/u.prb", "Recovering it adds 1 line after line 2 of the file:\n+ x", ""),
              "There is a version of the file\n/m/u.prb saved automatically.\nDo you want to recover this version?\n\n"
              "Recovering it adds 1 line after line 2 of the file:\n+ x\n\nYes takes it into the window as an unsaved "
              "change (Undo returns to the file as saved); No deletes the copy.");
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
