#pragma once

// What the benchmarks of whole solver jobs share: a folder of its own holding
// the problem and its listing, and the tests' progress sink that shows
// nothing.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "solver/app/SolverOptions.h"
#include "solver/app/tests/NullProgressSink.h"

namespace bench_jobs {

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
