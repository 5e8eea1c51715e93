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

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "TempFolderTest.h"
#include "utils/FileUtils.h"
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
            [&](const std::string& question, bool) {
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
        const auto ask = [&](const std::string& question, bool) {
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
                  [&](const std::string& text, bool) {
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
                  [&](const std::string& text, bool) {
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

// The boxes shown while it lives, answered by their default buttons.
class CShownBoxes {
public:
    CShownBoxes()
        : m_previous(utils::SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
              texts.push_back(text);
              return utils::MessageResult::Ok;
          }))
    {
    }
    ~CShownBoxes() { utils::SetMessageSink(m_previous); }
    CShownBoxes(const CShownBoxes&) = delete;
    CShownBoxes& operator=(const CShownBoxes&) = delete;

    std::vector<std::string> texts;

private:
    utils::MessageSink m_previous;
};

// Another program changed the file after the copy was written: the question
// says so with both times, and its default (no answer) opens the file as
// saved and keeps the copy; taken, the copy is marked as older than the
// file. A copy newer than the file asks as before.
TEST_F(AutosavedCopyTest, ACopyOlderThanTheFileSaysSoAndKeepsBothByDefault)
{
    const struct {
        const char* name;
        bool fileNewer;
        int answer;  // 1 Yes, 0 No, -1 the default of a file newer: none
        Outcome outcome;
        bool copyLeft;
    } rows[] = {
        {"file newer, default", true, -1, Outcome::Kept, true},
        {"file newer, Yes", true, 1, Outcome::TakenOverNewerFile, true},
        {"file newer, No", true, 0, Outcome::Declined, false},
        {"copy newer, Yes", false, 1, Outcome::Taken, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(Path("data"));
        Put("u.prb", "a\nb\nLATER EDIT BY ANOTHER PROGRAM\n");
        Put("u.backup.prb", "a\nb\nc\n");
        const auto now = fs::last_write_time(Path("u.prb"));
        fs::last_write_time(Path("u.backup.prb"), now - std::chrono::hours(row.fileNewer ? 1 : -1));
        ASSERT_TRUE(vexdesk::autosaverecord::Add(Path("u.backup.prb"), Path("u.prb")));
        std::vector<std::pair<std::string, bool>> questions;
        CAutosavedCopy copy;
        EXPECT_EQ(copy.Offer(
                      Path("u.prb"), vexdesk::DescribeRecovery,
                      [&](const std::string& question, bool keepByDefault) {
                          questions.emplace_back(question, keepByDefault);
                          return row.answer < 0 ? std::nullopt : std::optional<bool>(row.answer == 1);
                      },
                      [](const std::string&) { return true; }),
                  row.outcome);
        EXPECT_EQ(fs::exists(Path("u.backup.prb")), row.copyLeft);
        EXPECT_EQ(Read("u.prb"), "a\nb\nLATER EDIT BY ANOTHER PROGRAM\n");
        ASSERT_EQ(questions.size(), 1u);
        const std::string& question = questions[0].first;
        EXPECT_EQ(questions[0].second, row.fileNewer);
        EXPECT_NE(question.find("- LATER EDIT BY ANOTHER PROGRAM\n+ c"), std::string::npos) << question;
        const std::size_t told = question.find("\n\nThe file was changed at ");
        EXPECT_EQ(told != std::string::npos, row.fileNewer) << question;
        if (row.fileNewer) {
            // "at 2026-12-17 09:12:01, after the copy was saved at 2026-12-17 08:12:01: "
            const std::string rest = question.substr(told + 26);
            ASSERT_GT(rest.size(), 60u) << question;
            EXPECT_EQ(rest.substr(19, 30), ", after the copy was saved at ") << question;
            EXPECT_NE(rest.substr(0, 19), rest.substr(49, 19)) << question;
            EXPECT_EQ(rest.substr(68),
                      ": recovering the copy undoes that change. Yes takes the copy into the window as an unsaved "
                      "change (Undo returns to the file as saved), and a save asks before it replaces the newer "
                      "file; No deletes the copy; Cancel opens the file as saved and keeps the copy.");
        }
    }
}

// A line of the record naming a file at no name the program gives its
// copies, with that file's size, time and bytes, is ignored: the file is
// never offered, taken, written or deleted.
TEST_F(AutosavedCopyTest, TheRecordNamesOnlyCopiesAtTheProgramsNames)
{
    const std::string folder = vexdesk::autosaverecord::Folder();
    ASSERT_FALSE(folder.empty());
    const struct {
        const char* name;
        std::string path;
    } rows[] = {
        {"a file of the user's elsewhere", Path("notes/plan.txt")},
        {"the copy's name of another document", Path("other.backup.prb")},
        {"the copy's name in another folder", Path("notes/u.backup.prb")},
        {"the program's folder, not a copy's name", folder + "/u.backup.prb"},
        {"the program's folder, a mark too short", folder + "/u-0123.backup.prb"},
        {"the program's folder, another document's name", vexdesk::ProgramCopyPath(Path("v.prb"), 0)},
        {"the program's folder, by a way out of it", folder + "/../u-0123456789abcdef.backup.prb"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Put("u.prb", "a\n");
        fs::create_directories(fs::path(row.path).parent_path());
        std::ofstream(row.path, std::ios::binary) << "a\nthe user's\n";
        ASSERT_TRUE(vexdesk::autosaverecord::Add(row.path, Path("u.prb")));
        EXPECT_TRUE(vexdesk::autosaverecord::Find(Path("u.prb")).empty());
        EXPECT_FALSE(vexdesk::autosaverecord::Holds(row.path, Path("u.prb")));
        for (const bool answer : {true, false}) {
            CAutosavedCopy copy;
            int asked = 0;
            EXPECT_EQ(copy.Offer(
                          Path("u.prb"), vexdesk::DescribeRecovery,
                          [&](const std::string&, bool) {
                              ++asked;
                              return answer;
                          },
                          [](const std::string&) { return true; }),
                      Outcome::None);
            EXPECT_EQ(asked, 0);
            EXPECT_TRUE(copy.Own().empty());
            EXPECT_NE(copy.Target(Path("u.prb")), row.path);
            copy.Discard();
        }
        std::ifstream in(row.path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a\nthe user's\n");
        fs::remove(row.path);
    }
    // The program's own names are offered.
    for (const std::string& name : {Path("u.backup.prb"), vexdesk::ProgramCopyPath(Path("u.prb"), 0),
                                    vexdesk::ProgramCopyPath(Path("u.prb"), 3)}) {
        std::ofstream(name, std::ios::binary) << "a\nmine\n";
        ASSERT_TRUE(vexdesk::autosaverecord::Add(name, Path("u.prb")));
        EXPECT_EQ(vexdesk::autosaverecord::Find(Path("u.prb")).size(), 1u) << name;
        fs::remove(name);
    }
}

// A copy is known by its bytes too: one put in its place with the same size
// and time (cp -p, rsync -t) is somebody else's, not offered, written or
// deleted. A line of the record from before digests is still read by size
// and time.
TEST_F(AutosavedCopyTest, ACopyReplacedWithItsSizeAndTimeIsNotTheProgramsAnyMore)
{
    const auto replaceKeepingStamp = [this](const std::string& name, const std::string& text) {
        const auto time = fs::last_write_time(Path(name));
        ASSERT_EQ(fs::file_size(Path(name)), text.size());
        Put(name, text);
        fs::last_write_time(Path(name), time);
    };
    Put("u.prb", "a\n");
    PutCopy("u.backup.prb", "a\nmine\n", "u.prb");
    replaceKeepingStamp("u.backup.prb", "a\nuser\n");
    EXPECT_TRUE(vexdesk::autosaverecord::Find(Path("u.prb")).empty());
    int asked = 0;
    const auto ask = [&](const std::string&, bool) {
        ++asked;
        return false;
    };
    const auto take = [](const std::string&) { return true; };
    CAutosavedCopy offered;
    EXPECT_EQ(offered.Offer(Path("u.prb"), vexdesk::DescribeRecovery, ask, take), Outcome::None);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Read("u.backup.prb"), "a\nuser\n");

    // The document's own copy, replaced so, is neither written over nor deleted.
    Put("v.prb", "a\n");
    Put("v.backup.prb", "a\nmine\n");
    CAutosavedCopy own;
    own.Written(Path("v.backup.prb"), Path("v.prb"));
    ASSERT_TRUE(own.MayWrite(Path("v.backup.prb")));
    replaceKeepingStamp("v.backup.prb", "a\nuser\n");
    EXPECT_FALSE(own.MayWrite(Path("v.backup.prb")));
    EXPECT_NE(own.Target(Path("v.prb")), Path("v.backup.prb"));
    own.Discard();
    EXPECT_EQ(Read("v.backup.prb"), "a\nuser\n");

    // A line of four fields, as written before: offered while size and time hold.
    Put("w.prb", "a\n");
    Put("w.backup.prb", "a\nold\n");
    const auto [size, time] = vexdesk::autosaverecord::Stamp(Path("w.backup.prb"));
    std::ofstream(Path("data/QOR/autosave/copies"), std::ios::app)
        << Path("w.backup.prb") << '\t' << Path("w.prb") << '\t' << size << '\t' << time << '\n';
    EXPECT_EQ(vexdesk::autosaverecord::Find(Path("w.prb")), std::vector<std::string>{Path("w.backup.prb")});
    EXPECT_EQ(offered.Offer(Path("w.prb"), vexdesk::DescribeRecovery, ask, take), Outcome::Declined);
    EXPECT_FALSE(fs::exists(Path("w.backup.prb")));
}

// Another program holds the record's lock: opening goes on without the
// record and tells so; a copy written is not recorded, and that is told
// once. A record that cannot be written at all is told once the same way.
TEST_F(AutosavedCopyTest, ARecordBusyOrUnwritableIsToldOnceAndStopsNothing)
{
    const std::string folder = vexdesk::autosaverecord::Folder();
    Put("u.prb", "a\n");
    PutCopy("u.backup.prb", "a\ncopy\n", "u.prb");
    const auto ask = [](const std::string&, bool) { return true; };
    const auto take = [](const std::string&) { return true; };
    {
        const utils::FileDescriptor held(::open((folder + "/copies.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
        CShownBoxes boxes;
        CAutosavedCopy copy;
        EXPECT_EQ(copy.Offer(Path("u.prb"), vexdesk::DescribeRecovery, ask, take), Outcome::None);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], "The record '" + folder + "/copies' is held by another program, so no automatic "
                                  "copy of '" + Path("u.prb") + "' that a crash left is offered now. Open the file "
                                  "again later to be offered one.");
        EXPECT_TRUE(fs::exists(Path("u.backup.prb")));
        Put("v.prb", "a\n");
        for (int tick = 0; tick < 2; ++tick) {
            Put("v.backup.prb", "a\nedit " + std::to_string(tick) + "\n");
            copy.Written(Path("v.backup.prb"), Path("v.prb"));
        }
        ASSERT_EQ(boxes.texts.size(), 2u);
        EXPECT_EQ(boxes.texts[1], "The automatic copy of '" + Path("v.prb") + "' is written, but the record '" +
                                      folder + "/copies' is held by another program, so after a crash it would "
                                      "not be offered. Save the file to keep its changes.");
    }
    // Neither the record nor its lock can be written.
    fs::remove(folder + "/copies");
    fs::remove(folder + "/copies.lock");
    fs::create_directory(folder + "/copies");
    fs::create_directory(folder + "/copies.lock");
    CShownBoxes boxes;
    CAutosavedCopy copy;
    Put("w.prb", "a\n");
    for (int tick = 0; tick < 3; ++tick) {
        Put("w.backup.prb", "a\nedit " + std::to_string(tick) + "\n");
        copy.Written(Path("w.backup.prb"), Path("w.prb"));
    }
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "The automatic copy of '" + Path("w.prb") + "' is written, but the record '" + folder +
                                  "/copies' cannot be written, so after a crash it would not be offered. Save the "
                                  "file to keep its changes.");
    // Still the document's own copy, to write over and delete.
    EXPECT_EQ(copy.Target(Path("w.prb")), Path("w.backup.prb"));
    copy.Discard();
    EXPECT_FALSE(fs::exists(Path("w.backup.prb")));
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
        EXPECT_EQ(style & utils::MessageStyle::DefaultButtonMask, 0u);
        EXPECT_EQ(style & 0xFu, utils::MessageStyle::YesNo);
        // The file newer than the copy: Cancel, keeping both, is the default.
        EXPECT_EQ(vexdesk::AskToRecoverCopy("?", true), row.answer) << row.box;
        EXPECT_EQ(style & utils::MessageStyle::DefaultButtonMask, utils::MessageStyle::DefaultButton3);
        EXPECT_EQ(style & 0xFu, utils::MessageStyle::YesNoCancel);
        utils::SetMessageSink(previous);
    }
}

}  // namespace
