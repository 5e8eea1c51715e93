/*
 * Walks a folder tree into an ordered job list and then schedules those jobs through callbacks,
 * holding the number in progress under a limit. Begin fills the free slots, and each accepted
 * Finished call frees one and fills again until the list is used up or Stop was called. The
 * counters have no lock, so all calls must come from one thread.
 */
#include "vexdesk/shell/BatchJobs.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <thread>

#include "utils/RegularFile.h"

namespace fs = std::filesystem;

namespace {

struct SFrame {
  fs::path folder;
  std::vector<fs::path> subfolders;
  std::vector<fs::path> files;
  size_t next = 0;
};

SFrame ListFolder(const fs::path& folder) {
  SFrame frame{folder, {}, {}, 0};
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // Skipping links to folders also keeps a link to a parent from making the walk endless; links
    // to files still pass.
    if (it->is_symlink(typeError) && it->is_directory(typeError))
      continue;
    if (it->is_directory(typeError))
      frame.subfolders.push_back(it->path());
    else
      frame.files.push_back(it->path());
  }
  // An error halfway through drops the partial listing too, so a folder counts in full or not at
  // all.
  if (ec) {
    frame.subfolders.clear();
    frame.files.clear();
  }
  std::sort(frame.subfolders.begin(), frame.subfolders.end());
  std::sort(frame.files.begin(), frame.files.end());
  return frame;
}

bool IsDocument(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".prb" || extension == ".mod";
}

bool IndexIsNewer(const fs::path& document) {
  // For "a/pump.mod" this is "a/pump/index.html". A missing index or equal times give false, so
  // the document is converted.
  const fs::path index = document.parent_path() / document.stem() / "index.html";
  std::error_code ec;
  const auto indexTime = fs::last_write_time(index, ec);
  if (ec)
    return false;
  const auto documentTime = fs::last_write_time(document, ec);
  return !ec && indexTime > documentTime;
}

} // namespace

std::vector<SBatchJob> CollectBatchJobs(const std::string& folder, int mode) {
  std::vector<SBatchJob> jobs;
  std::vector<SFrame> stack;
  stack.push_back(ListFolder(folder));
  while (!stack.empty()) {
    SFrame& top = stack.back();
    if (top.next < top.subfolders.size()) {
      // The path is copied and next advanced before the push, because push_back may reallocate the
      // stack and leave top dangling.
      const fs::path sub = top.subfolders[top.next++];
      stack.push_back(ListFolder(sub));
      continue;
    }
    for (const fs::path& file : top.files) {
      // Checked without opening for good: a pipe named like a document would
      // hold the interface thread. The conversion bounds what it reads.
      if (!IsDocument(file) || !utils::CheckRegularFile(file.string(), std::numeric_limits<std::uint64_t>::max()))
        continue;
      jobs.push_back({mode, file.string(), mode == 3 && IndexIsNewer(file)});
    }
    stack.pop_back();
  }
  return jobs;
}

// With a limit of 0, Fill could neither start a job nor reach its end condition.
CBatchRun::CBatchRun(Environment environment, std::vector<SBatchJob> jobs, int limit)
    : m_env(std::move(environment)), m_jobs(std::move(jobs)), m_limit(std::max(limit, 1)) {}

void CBatchRun::Begin() {
    if (m_started)
        return;
    m_started = true;
    Fill();
}

void CBatchRun::Fill() {
    while (!m_stopped && m_active < m_limit && m_next < m_jobs.size()) {
        const std::size_t index = m_next++;
        m_env.row(index, "processing");
        if (m_jobs[index].skipped) {
            m_env.row(index, "skipped");
            m_env.progress(++m_handled, m_jobs.size());
            continue;
        }
        // Counted before the start, because Finished ignores reports while m_active is 0.
        ++m_active;
        m_env.start(index, m_jobs[index]);
    }
    // With three jobs and limit 2, jobs 0 and 1 start, the first end starts job 2, and the last
    // end brings m_active to 0 with m_next at 3. m_ended keeps a later Stop from reporting the end
    // again.
    if (!m_ended && m_active == 0 && (m_stopped || m_next == m_jobs.size())) {
        m_ended = true;
        m_env.ended();
    }
}

void CBatchRun::Finished(std::size_t index, bool succeeded) {
    if (!m_started || m_ended || index >= m_next || m_active == 0)
        return;
    --m_active;
    m_env.row(index, succeeded ? "done" : "failed");
    m_env.progress(++m_handled, m_jobs.size());
    Fill();
}

void CBatchRun::Stop() {
    // Before Begin this just sets the flag; Begin then ends the run without starting a job.
    m_stopped = true;
    if (m_started)
        Fill();
}

int DefaultBatchJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1; 16 becomes 4.
    return static_cast<int>(std::clamp(cores, 1u, 4u));
}
