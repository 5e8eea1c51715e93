#include "vexdesk/shell/BatchJobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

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
