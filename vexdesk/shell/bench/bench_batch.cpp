// Batch walks and bounded runs, and project exports of many files.
#include "vexdesk/cabinet/ProjectExport.h"
#include "vexdesk/shell/BatchJobs.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <cstdio>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Times the batch walk, a bounded batch run and the folder and archive exports on generated input.
// The walk and the exports work in folders that MakeTemp creates; the walk removes its own at the
// end, the exports leave that to the ExportFiles destructor. The run needs no files: its
// conversions are sleeping threads whose ends pass through a locked queue to the benchmark thread,
// which hands them to the CBatchRun one by one.
fs::path MakeTemp(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + ".XXXXXX")).string();
    // mkdtemp replaces the six X in place, so the pattern has to lie in a writable string; after
    // success the same string holds the real folder name.
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// 10^4 files in 100 folders, a third of them documents.
void BM_BatchWalk(benchmark::State& state) {
    const fs::path root = MakeTemp("benchwalk");
    for (int f = 0; f < 100; ++f) {
        const fs::path folder = root / ("f" + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < 100; ++i) {
            // The remainder picks the ending: of the 100 files in a folder, 34 get .prb (0, 3, ...
            // 99), 33 .mod and 33 .dia.
            const char* ext = i % 3 == 0 ? ".prb" : i % 3 == 1 ? ".mod" : ".dia";
            // The stream is a temporary, so each file is flushed and closed at the end of the
            // statement, before the walk reads the tree.
            std::ofstream(folder / ("doc" + std::to_string(i) + ext)) << "x";
        }
    }
    std::size_t jobs = 0;
    for (auto _ : state)
        jobs = CollectBatchJobs(root.string(), 3).size();
    state.counters["jobs"] = static_cast<double>(jobs);
    fs::remove_all(root);
}
BENCHMARK(BM_BatchWalk)->Unit(benchmark::kMillisecond)->Iterations(5);

// 10^3 conversions of 100 ms each, four at once; each conversion is a
// thread that sleeps and posts its end to the interface queue.
void BM_BatchRun(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable signal;
        std::deque<std::pair<std::size_t, bool>> ends;
        std::vector<std::thread> threads;
        bool done = false;
        CBatchRun::Environment env;
        env.start = [&](std::size_t index, const SBatchJob&) {
            // The index is copied because the parameter is gone once start returns; the queue,
            // mutex and signal are captured by reference and must outlive every thread.
            threads.emplace_back([&, index] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                std::lock_guard lock(mutex);
                ends.emplace_back(index, true);
                signal.notify_one();
            });
        };
        env.row = [](std::size_t, const std::string&) {};
        env.progress = [](std::size_t, std::size_t) {};
        env.ended = [&] { done = true; };
        CBatchRun run(env, std::vector<SBatchJob>(count), 4);
        run.Begin();
        // The flag is read without the lock, so ended has to be called on this thread, from within
        // Begin or Finished.
        while (!done) {
            std::unique_lock lock(mutex);
            // The predicate covers an end posted before the wait began as well as a spurious
            // wakeup.
            signal.wait(lock, [&] { return !ends.empty(); });
            const auto end = ends.front();
            ends.pop_front();
            // The lock is released before Finished, so that other conversions can post their ends
            // while the run reacts to this one.
            lock.unlock();
            run.Finished(end.first, end.second);
        }
        // A thread may still be leaving notify_one after its end was taken. Joining here keeps the
        // mutex and signal alive for it, and destroying a joinable std::thread would terminate the
        // program.
        for (std::thread& thread : threads)
            thread.join();
    }
}
// With four at once, 1000 sleeps of 100 ms take at least 250 * 100 ms = 25 s, hence one iteration.
// Real time is reported because the benchmark thread spends it waiting, which CPU time would not
// show.
BENCHMARK(BM_BatchRun)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Model texts: element lines with names, nodes, values and comments.
std::string ModelText(std::mt19937& random, std::size_t size) {
    std::string text;
    // The loop stops at the first line that reaches size, and a line is shorter than 200
    // characters, so the text never outgrows this reserve.
    text.reserve(size + 200);
    for (int i = 0; text.size() < size; ++i) {
        char line[200];
        std::snprintf(line, sizeof line, "R%d n%u, n%u = %.4gk;  :: series resistor of stage %d\nC%d n%u = %.3gu;\n",
                      i, static_cast<unsigned>(random() % 5000), static_cast<unsigned>(random() % 5000), (random() % 100000) / 100.0, i, i, static_cast<unsigned>(random() % 5000),
                      (random() % 10000) / 100.0);
        text += line;
    }
    // Cuts the overshoot to get exactly size bytes; the last line may end in the middle.
    text.resize(size);
    return text;
}

// 10^3 files, 100 MB in all: copied into a folder, then packed. The digit
// pattern is deflate's slow case; model texts are what a project holds.
struct ExportFiles {
    fs::path root = MakeTemp("benchexport");
    CExportSet set;
    explicit ExportFiles(bool modelText = false) {
        // The fixed seed gives the same file contents in every run, which keeps timings
        // comparable.
        std::mt19937 random(1);
        std::string bytes(100 * 1000, '\0');
        std::string conflict;
        for (int i = 0; i < 1000; ++i) {
            // Half-compressible content, like text with numbers.
            for (std::size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = k % 2 ? static_cast<char>('0' + random() % 10) : ' ';
            if (modelText)
                bytes = ModelText(random, bytes.size());
            const fs::path file = root / "src" / ("file" + std::to_string(i) + ".mod");
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << bytes;
            set.Add(file.string(), conflict);
        }
    }
    ~ExportFiles() { fs::remove_all(root); }
};

void BM_ExportFolder(benchmark::State& state) {
    ExportFiles files;
    std::string error;
    // The out folder stays between iterations, so after a successful first copy the later ones
    // meet an existing target.
    for (auto _ : state)
        if (!CopyExportSet(files.set, (files.root / "out").string(), error))
            state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ExportFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportArchive(benchmark::State& state) {
    ExportFiles files(state.range(0) == 1);
    std::string error;
    for (auto _ : state) {
        // Packing is tried only after a successful copy, and the error text comes from whichever
        // step failed.
        if (!CopyExportSet(files.set, (files.root / "work").string(), error) ||
            !PackFolderToCabinet((files.root / "work").string(), (files.root / "model.cab").string(), error))
            state.SkipWithError(error.c_str());
        fs::remove_all(files.root / "work");
    }
}
// Argument 0: the digit pattern; 1: model texts.
BENCHMARK(BM_ExportArchive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
