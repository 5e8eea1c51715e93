/*
 * Measures how long a whole server build takes when the result is large. A fake job server plays a
 * fixed script that ends with the result file, a temporary folder holds the document and receives
 * the file, and a counting host supplies the settings and counts status texts and errors. The run
 * is marked as failed if an error was reported or the file has the wrong size.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "scribant/publish/BuildJob.h"
#include "scribant/publish/BuildRequest.h"
#include "utils/testsupport/FakeJobServer.h"

namespace {

// Counts the progress texts; a real host shows each of them.
class CountingHost : public scribant::IDocumentationHost {
public:
    // The counters are references because each build takes ownership of its host, and the totals
    // must outlive it.
    CountingHost(std::string address, std::string programFolder, int& statuses, int& errors)
        : m_address(std::move(address)), m_program(std::move(programFolder)), m_statuses(statuses), m_errors(errors)
    {
    }
    std::string GetSetting(int id) override
    {
        return id == scribant::SettingAddress ? m_address : id == scribant::SettingProgramFolder ? m_program : "";
    }
    void OpenResult(int, const std::string&) override {}
    void ShowLog(const std::string&, bool) override {}
    void SetStatus(const std::string&) override { ++m_statuses; }
    void ShowError(const std::string&) override { ++m_errors; }
    void DocFinished() override {}

private:
    std::string m_address;
    std::string m_program;
    int& m_statuses;
    int& m_errors;
};

// A PDF build whose server sends a result of range(0) MB.
void BM_ServerBuildResult(benchmark::State& state)
{
    // Shifting by 20 turns MB into bytes: 100 becomes 104857600.
    const uint64_t size = static_cast<uint64_t>(state.range(0)) << 20;
    std::string folder = (std::filesystem::temp_directory_path() / "scribant-bench-XXXXXX").string();
    // mkdtemp writes the final name into the string itself.
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string document = folder + "/big.tex";
    std::filesystem::create_directories(folder + "/template");
    {
        // The unnamed stream closes at the end of the statement, so the document is complete
        // before the build reads it.
        std::ofstream(document) << "\\documentclass{article}\n\\begin{document}\nx\n\\end{document}\n";
    }
    qor_testsupport::JobScript script;
    script.phase1 = "commit\n";
    // The announced length must equal the number of bytes sent after commit.
    script.phase2 = "file big.pdf:" + std::to_string(size) + "\ncommit\n" + std::string(size, '%');
    qor_testsupport::CFakeJobServer server(script, "Morvex server bench\n");
    int statuses = 0;
    int errors = 0;
    for (auto _ : state) {
        scribant::BuildOutput(false, false, 2, document,
                              std::make_unique<CountingHost>(server.GetAddress(), folder, statuses, errors), nullptr);
    }
    if (errors != 0 || std::filesystem::file_size(folder + "/big.pdf") != size)
        state.SkipWithError("the build failed");
    state.counters["status texts per build"] = static_cast<double>(statuses) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ServerBuildResult)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
