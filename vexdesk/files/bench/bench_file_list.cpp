/*
 * Times the file list on generated folders: listing, scanning, writing one row, sorting,
 * refreshing and comparing with diagrams. The two folders are made on first use and shared between
 * the benchmarks, and main deletes them at the end. A benchmark that needs finished rows builds a
 * list, sets its folder and handles events until the scan is over. The application object and the
 * text services are set up before the benchmarks run.
 */
#include "diagram/Diagram.h"
#include "diagram/DiagramFile.h"
#include "utils/TextFile.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/text/TextSubsystem.h"

#include "platform/Application.h"

#include <QCoreApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace vexdesk;
using namespace vexdesk::files;

constexpr int kFiles = 10000;

// 10^4 problems of about 1 KB, each using the same three submodels.
const std::string& Folder()
{
    // Built by the first call and reused afterwards. The benchmarks call Folder() ahead of their
    // timed loops, so making the files is not measured.
    static const std::string folder = [] {
        std::string pattern = "/tmp/morvex-file-list-bench-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern becomes the path of the new
        // folder.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        const char* const stages[] = {"STAGEA", "STAGEB", "STAGEC"};
        for (const char* stage : stages) {
            // The stream is a temporary and closes at the end of the statement, so the file is
            // complete before a scan reads it.
            std::ofstream(pattern + "/" + stage + ".mod")
                << ":: One RC section\n" << stage << " in, out / R = 1k, C = 100n;\nR1 in, out = R;\nC1 out = C;\nEO@;\n";
        }
        for (int i = 0; i < kFiles; ++i) {
            std::ofstream file(pattern + "/p" + std::to_string(i) + ".prb");
            file << "*:Problem " << i << " with three stages\n:: Generated for the timings.\n*SYSTEM;\nE1 in = 1;\n";
            file << "F1 > @ STAGEA in, a;\nF2 > @ STAGEB a, b;\nF3 > @ STAGEC b, out;\nRL out = 1MEG;\n";
            // The digits of the number are taken off the padding, which keeps the files at one
            // size: p7 gets 739 spaces and p1234 gets 736.
            std::string padding(820 - 80 - std::to_string(i).size(), ' ');
            file << ":: " << padding << "\n*TR;\nTR 0 5m;\nPRINT out;\nRUN;\n*END;\n";
        }
        return pattern;
    }();
    return folder;
}

// The worker delivers its results as calls posted to this thread, and the call that ends the scan
// is one of them. Without handling events here the loop would not end; the short sleep leaves the
// processor to the worker.
void WaitIdle(CFileListPane& list)
{
    while (list.IsScanning()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::usleep(200);
    }
}

std::unique_ptr<CFileListPane> MakeList()
{
    auto list = std::make_unique<CFileListPane>();
    // False selects the columns of the problem list. They are set before SetFolder because texts
    // for missing columns are skipped.
    list->SetUpColumns(false);
    list->resize(900, 600);
    return list;
}

// Listing and filling; the scan it starts is stopped outside the timing.
void BM_ListFolder(benchmark::State& state)
{
    const std::string& folder = Folder();
    for (auto _ : state) {
        // Making the list and its columns is part of the measured time.
        auto list = MakeList();
        list->SetFolder(folder);
        benchmark::DoNotOptimize(list->GetItemCount());
        // StopScan waits for the worker, and deleting the list frees 10000 rows; neither counts as
        // listing.
        state.PauseTiming();
        list->StopScan();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

// The whole scan: every problem parsed with its three submodels.
void BM_Scan(benchmark::State& state)
{
    const std::string& folder = Folder();
    for (auto _ : state) {
        auto list = MakeList();
        list->SetFolder(folder);
        WaitIdle(*list);
        // Samples the first row shown. Another image there means the generated text had errors or
        // warnings, so the benchmark reports a failure.
        if (list->GetItemImage(0) != image::Clean)
            state.SkipWithError("a generated problem did not parse cleanly");
    }
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->Iterations(1);

// One finished row: the record's texts and image written to its row.
void BM_FinishedRow(benchmark::State& state)
{
    auto list = MakeList();
    list->SetFolder(Folder());
    WaitIdle(*list);
    std::size_t i = 0;
    for (auto _ : state) {
        list->UpdateItem(i);
        // 7919 has no common factor with 10000, so the index reaches each record once before it
        // repeats, in scattered order: 0, 7919, 5838, 3757.
        i = (i + 7919) % kFiles;
    }
}
BENCHMARK(BM_FinishedRow)->Unit(benchmark::kMicrosecond);

void BM_SortBySize(benchmark::State& state)
{
    auto list = MakeList();
    list->SetFolder(Folder());
    WaitIdle(*list);
    // Sorting again by the same column reverses the direction, so the iterations alternate between
    // ascending and descending.
    for (auto _ : state)
        list->SortByColumn(column::Size);
}
BENCHMARK(BM_SortBySize)->Unit(benchmark::kMillisecond);

// The refresh on the interface thread after ten files came and ten went; the
// re-reading it starts is stopped outside the timing.
void BM_RefreshReconciliation(benchmark::State& state)
{
    const std::string& folder = Folder();
    auto list = MakeList();
    list->SetFolder(folder);
    WaitIdle(*list);
    for (auto _ : state) {
        state.PauseTiming();
        // p0 to p9 become q0 to q9, and the next iteration turns them back. Each time ten titles
        // vanish and ten appear, while the number of files stays 10000.
        for (int i = 0; i < 10; ++i) {
            const std::string a = folder + "/p" + std::to_string(i) + ".prb";
            const std::string b = folder + "/q" + std::to_string(i) + ".prb";
            if (fs::exists(a))
                fs::rename(a, b);
            else
                fs::rename(b, a);
        }
        state.ResumeTiming();
        // Refresh may be called directly because no scan is running: WaitIdle saw the first one
        // end, and StopScan below ends each later one.
        list->Refresh();
        state.PauseTiming();
        list->StopScan();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RefreshReconciliation)->Unit(benchmark::kMillisecond);

constexpr int kDiagramProblems = 100;
constexpr int kDiagramParts = 1000;
// Lets main skip the cleanup when the folder was not made; calling DiagramFolder() there would
// otherwise build it first.
bool g_diagramFolderMade = false;

// 100 problems, each beside a diagram of 10^3 resistors in a chain, whose
// text the diagram generated: every row of the Diagram column reads OK.
const std::string& DiagramFolder()
{
    static const std::string folder = [] {
        std::string pattern = "/tmp/morvex-diagram-column-bench-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        // The parts below refer to the library "rc", so its file is placed beside the diagrams.
        fs::copy_file(std::string(MORVEX_DIAGRAM_DATA_DIR) + "/rc_lowpass/rc.lbr", pattern + "/rc.lbr");
        std::string lines = "title \"A chain of resistors\"\n";
        // The parts stand 400 apart, from R1 at 0 to R1000 at 399600.
        for (int i = 0; i < kDiagramParts; ++i)
            lines += "part \"rc\" Resistor " + std::to_string(i * 400) + " 0 0 \"R" + std::to_string(i + 1) +
                     "\" 1 0 -120 \"1k\" 1 0 100\n";
        // One diagram is written, loaded and turned into text. The other problems get copies of
        // both files, so the text is generated once for all 100.
        const std::string first = pattern + "/p0.dia";
        std::ofstream(first, std::ios::binary) << lines;
        diagram::CFileLibrarySymbols libraries;
        diagram::CDDiagram drawing;
        drawing.LoadFile(first, libraries, nullptr);
        utils::CTextFile text{std::string_view()};
        modeltext::GenerateModelText(drawing, nullptr, first, text, nullptr);
        const std::string generated(text.GetData(), static_cast<std::size_t>(text.GetLength()));
        for (int i = 0; i < kDiagramProblems; ++i) {
            const std::string name = pattern + "/p" + std::to_string(i);
            if (i > 0)
                fs::copy_file(first, name + ".dia");
            std::ofstream(name + ".prb", std::ios::binary) << generated;
        }
        g_diagramFolderMade = true;
        return pattern;
    }();
    return folder;
}

// The scan of the folder with its Diagram column: each diagram read, its
// text generated over the problem's and compared.
void BM_DiagramColumn(benchmark::State& state)
{
    const std::string& folder = DiagramFolder();
    for (auto _ : state) {
        auto list = MakeList();
        list->SetFolder(folder);
        WaitIdle(*list);
        const int diagram = list->ColumnIndex(column::Diagram);
        // Checks each row, since one problem that differs from its diagram would make the timing
        // stand for other work.
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, diagram) != "OK")
                state.SkipWithError("a problem did not match its diagram");
    }
    state.counters["problems"] = kDiagramProblems;
    state.counters["parts"] = kDiagramParts;
}
BENCHMARK(BM_DiagramColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // The final 0 keeps a platform already chosen in the environment. This has to come before the
    // application object, which reads the variable.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::CApplication application(argc, argv);
    CTextSubsystem text(application.DocManager(), [] { return std::vector<std::string>{}; });
    CPlainTextServices services;
    services.caches = &text.Caches();
    SetTextServices(&services);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The services are a local object, so the shared pointer is cleared before they are destroyed.
    SetTextServices(nullptr);
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    if (g_diagramFolderMade)
        fs::remove_all(DiagramFolder(), ignored);
    return 0;
}
