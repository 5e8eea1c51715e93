#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "utils/ThreadSet.h"

// Building a LaTeX document with texlive through the shared table of
// utils/TexLive.h: mode 1 PostScript, 2 PDF, 3 HTML. Every program runs from
// an argument vector in the document's folder, without a shell, its standard
// streams on /dev/null, and is killed when it runs too long.

namespace vexdesk {

inline constexpr int LatexModePs = 1;
inline constexpr int LatexModePdf = 2;
inline constexpr int LatexModeHtml = 3;
inline constexpr int LatexBuildLimitMs = 120000;
// The most of a log's errors a failure shows.
inline constexpr std::size_t LatexErrorTextLimit = 64 * 1024;

// The programs of a mode in order; empty for an unknown mode.
std::vector<std::vector<std::string>> LatexBuildCommands(int mode, const std::string& texPath);
// The output folder of HTML: the document's folder and base name.
std::string LatexHtmlFolder(const std::string& texPath);

// The errors of a TeX log: each line starting with "!" with the lines that
// follow it up to the "l.<n>" line that places it; at most limit bytes.
std::string LatexLogErrors(const std::string& log, std::size_t limit = LatexErrorTextLimit);

struct LatexBuildResult {
    std::string path;
    int mode = 0;
    bool ok = false;
    // What went wrong, for the user; empty on success.
    std::string errors;
};

// Running builds, each on its own thread. Destruction kills the programs
// still running and waits for their threads; their completions are not
// called then.
class CLatexBuilds {
public:
    using Done = std::function<void(LatexBuildResult)>;

    explicit CLatexBuilds(int limitMs = LatexBuildLimitMs);
    ~CLatexBuilds();
    CLatexBuilds(const CLatexBuilds&) = delete;
    CLatexBuilds& operator=(const CLatexBuilds&) = delete;

    // done runs on the build's thread when the build ends.
    void Start(const std::string& texPath, int mode, Done done);
    // Builds whose threads have not ended.
    int Running();

private:
    LatexBuildResult Build(const std::string& texPath, int mode);

    int m_limitMs;
    std::mutex m_mutex;
    std::condition_variable m_stopSignal;
    bool m_stop = false;
    utils::CThreadSet m_jobs;
};

}  // namespace vexdesk
