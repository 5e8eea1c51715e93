#pragma once

// What the benchmarks of whole solver jobs share: a progress sink that shows
// nothing, and a folder of its own holding the problem and its listing.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "solver/app/ProgressSink.h"
#include "solver/app/SolverOptions.h"

namespace bench_jobs {

class NoWindow : public qor_solver::IProgressSink {
public:
    void ShowStatus(int, const std::string&) override {}
    void ShowPercent(int) override {}
    void ReportOutputFailure(const std::string&) override {}
    void ReportWriteFailure(const std::string&) override {}
    void JobFinished() override {}
};

// The problem written into a temporary folder named after the benchmark,
// removed with it; options name the problem and its listing.
class JobFolder {
public:
    JobFolder(const std::string& name, const std::string& problem)
        : m_folder(std::filesystem::temp_directory_path() / ("morvex-" + name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_folder);
        options.input = (m_folder / "p.prb").string();
        options.output = (m_folder / "p.o").string();
        std::ofstream(options.input) << problem;
    }
    ~JobFolder() { std::filesystem::remove_all(m_folder); }
    JobFolder(const JobFolder&) = delete;
    JobFolder& operator=(const JobFolder&) = delete;

    qor_solver::SolverOptions options;

private:
    std::filesystem::path m_folder;
};

}  // namespace bench_jobs
