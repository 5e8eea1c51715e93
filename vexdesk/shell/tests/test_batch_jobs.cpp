#include "vexdesk/shell/BatchJobs.h"

#include "utils/tests/FifoBound.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

class BatchWalk : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "batchwalk.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  void Touch(const fs::path& relative) {
    fs::create_directories((m_dir / relative).parent_path());
    std::ofstream(m_dir / relative) << "x";
  }
  std::vector<std::string> Names(const std::vector<SBatchJob>& jobs) {
    std::vector<std::string> names;
    for (const SBatchJob& job : jobs)
      names.push_back(fs::relative(job.path, m_dir).string() + (job.skipped ? " skipped" : ""));
    return names;
  }
  fs::path m_dir;
};

} // namespace

TEST_F(BatchWalk, SubfoldersComeFirstAndOnlyDocumentsCount) {
  for (const char* file : {"top.prb", "b/inner.MOD", "b/c/deep.prb", "a/first.mod", "a/diagram.dia",
                           "notes.tex", "run.o", "Upper.PRB"})
    Touch(file);
  // A link to a folder is not followed (it would loop here).
  fs::create_directory_symlink(m_dir, m_dir / "loop");
  const auto jobs = CollectBatchJobs(m_dir.string(), 1);
  EXPECT_EQ(Names(jobs), (std::vector<std::string>{"a/first.mod", "b/c/deep.prb", "b/inner.MOD", "Upper.PRB",
                                                   "top.prb"}));
  for (const SBatchJob& job : jobs)
    EXPECT_EQ(job.mode, 1);
  EXPECT_TRUE(CollectBatchJobs((m_dir / "missing").string(), 0).empty());
}

// Opening a pipe named like a document would wait for a writer for ever.
TEST_F(BatchWalk, OnlyRegularFilesCount) {
  Touch("plain.prb");
  const std::string pipe = (m_dir / "pipe.prb").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", m_dir / "zero.mod");
  fs::create_directory(m_dir / "folder.mod");
  std::vector<SBatchJob> jobs;
  EXPECT_TRUE(EndsBesidePipe(pipe, [&] { jobs = CollectBatchJobs(m_dir.string(), 0); }));
  EXPECT_EQ(Names(jobs), std::vector<std::string>{"plain.prb"});
}

TEST_F(BatchWalk, HtmlModeSkipsDocumentsWithANewerIndex) {
  Touch("fresh.prb");
  Touch("stale.prb");
  Touch("fresh/index.html");
  Touch("stale/index.html");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(m_dir / "fresh.prb", now - std::chrono::hours(1));
  fs::last_write_time(m_dir / "fresh" / "index.html", now);
  fs::last_write_time(m_dir / "stale" / "index.html", now - std::chrono::hours(1));
  fs::last_write_time(m_dir / "stale.prb", now);
  EXPECT_EQ(Names(CollectBatchJobs(m_dir.string(), 3)),
            (std::vector<std::string>{"fresh.prb skipped", "stale.prb"}));
  for (int mode : {0, 1, 2})
    EXPECT_EQ(Names(CollectBatchJobs(m_dir.string(), mode)), (std::vector<std::string>{"fresh.prb", "stale.prb"}));
}

TEST_F(BatchWalk, DeepTreesDoNotRecurse) {
  fs::path deep;
  for (int i = 0; i < 300; ++i)
    deep /= "d";
  Touch(deep / "bottom.mod");
  Touch("top.mod");
  EXPECT_EQ(CollectBatchJobs(m_dir.string(), 0).size(), 2u);
}

namespace {

// Conversions that end when the test says so, in any order.
struct FakeBatch {
    std::vector<std::string> rows;
    std::vector<std::size_t> running;
    std::size_t mostAtOnce = 0;
    std::size_t handled = 0;
    int endedCount = 0;
    std::unique_ptr<CBatchRun> run;

    FakeBatch(std::size_t jobs, int limit, std::vector<std::size_t> skipped = {}) {
        std::vector<SBatchJob> list(jobs);
        for (std::size_t i : skipped)
            list[i].skipped = true;
        rows.assign(jobs, "");
        CBatchRun::Environment env;
        env.start = [this](std::size_t index, const SBatchJob&) {
            running.push_back(index);
            mostAtOnce = std::max(mostAtOnce, running.size());
        };
        env.row = [this](std::size_t index, const std::string& action) { rows[index] = action; };
        env.progress = [this](std::size_t done, std::size_t) { handled = done; };
        env.ended = [this] { ++endedCount; };
        run = std::make_unique<CBatchRun>(env, std::move(list), limit);
    }
    void EndOldest(bool ok = true) {
        const std::size_t index = running.front();
        running.erase(running.begin());
        run->Finished(index, ok);
    }
    void EndNewest(bool ok = true) {
        const std::size_t index = running.back();
        running.pop_back();
        run->Finished(index, ok);
    }
};

}  // namespace

TEST(BatchRun, NeverMoreThanTheLimitAndRowsInListOrder) {
    for (int limit : {1, 3, 4, 0}) {
        SCOPED_TRACE(limit);
        FakeBatch batch(10, limit, {2});
        batch.run->Begin();
        bool newest = false;
        while (!batch.running.empty()) {
            newest ? batch.EndNewest(batch.running.back() != 5) : batch.EndOldest(batch.running.front() != 5);
            newest = !newest;
        }
        EXPECT_EQ(batch.mostAtOnce, static_cast<std::size_t>(std::max(limit, 1)));
        EXPECT_EQ(batch.endedCount, 1);
        EXPECT_EQ(batch.handled, 10u);
        EXPECT_EQ(batch.rows, (std::vector<std::string>{"done", "done", "skipped", "done", "done", "failed", "done",
                                                         "done", "done", "done"}));
        EXPECT_FALSE(batch.run->IsRunning());
    }
}

TEST(BatchRun, StopLetsRunningJobsEndAndStartsNothingMore) {
    FakeBatch batch(10, 3);
    batch.run->Begin();
    batch.EndOldest();
    ASSERT_EQ(batch.running.size(), 3u);
    batch.run->Stop();
    EXPECT_EQ(batch.endedCount, 0);
    while (!batch.running.empty())
        batch.EndOldest();
    EXPECT_EQ(batch.endedCount, 1);
    EXPECT_EQ(std::count(batch.rows.begin(), batch.rows.end(), "done"), 4);
    EXPECT_EQ(batch.rows[4], "");
    // A late or repeated end changes nothing.
    batch.run->Finished(1, true);
    EXPECT_EQ(batch.endedCount, 1);
    EXPECT_EQ(batch.handled, 4u);
}

TEST(BatchRun, EmptyAndAllSkippedListsEndAtOnce) {
    FakeBatch empty(0, 4);
    empty.run->Begin();
    EXPECT_EQ(empty.endedCount, 1);
    FakeBatch skipped(3, 2, {0, 1, 2});
    skipped.run->Begin();
    EXPECT_EQ(skipped.endedCount, 1);
    EXPECT_EQ(skipped.rows, (std::vector<std::string>(3, "skipped")));
    EXPECT_GE(DefaultBatchJobs(), 1);
    EXPECT_LE(DefaultBatchJobs(), 4);
}
