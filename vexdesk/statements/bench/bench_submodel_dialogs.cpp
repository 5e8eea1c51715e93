// The insert-submodel dialog opening on a folder of 10^3 submodel files
// (the titles follow from the background scan), System Parameters opening on
// 10^4 definitions, and the text built with every definition changed.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "language/Parser.h"
#include "language/ParserHost.h"
#include "language/ParseResults.h"
#include "vexdesk/files/FileListServices.h"
#include "vexdesk/statements/InsertModuleDlg.h"
#include "vexdesk/statements/SystemParameters.h"
#include "vexdesk/statements/SystemParametersDlg.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/statements/tests/ModelFoldersFake.h"

namespace {

using namespace vexdesk;
namespace fs = std::filesystem;

// Serves a fixed text and path. ReplaceRange refuses every edit, so each pass of a benchmark opens
// on the same document.
class CDocument : public IStatementDocument {
public:
    CDocument(std::string text, std::string path) : text(std::move(text)), path(std::move(path)) {}
    std::string GetText() const override { return text; }
    std::string GetPathName() const override { return path; }
    bool IsSubmodel() const override { return false; }
    bool ReplaceRange(int, int, const std::string&) override { return false; }
    void SetModified() override {}
    std::string text;
    std::string path;
};

using CFolders = CModelFoldersFake;

// Returns a system carrying one reference that the caller has to release.
CSystemInfo* ParseSystemOf(const std::string& text, const std::string& path)
{
    CProblemInfo* problem = ParseProblemText(text, path.c_str());
    CSystemInfo* system = problem->system;
    // The system gets its own reference before the problem is given up, so that it can outlive the
    // problem that produced it.
    system->AddRef();
    problem->AddRef();
    problem->SafeDelete();
    problem->Release();
    return system;
}

// n definitions, two to a line, with a description each second one.
std::string Definitions(int n)
{
    // For n = 2 the loop writes "p0 = 0; p1 = 1; :: parameter 1" on one line. An odd n leaves the
    // last line open, which is why a line break is added before R1.
    std::string text = "*SYSTEM;\r\n";
    for (int i = 0; i < n; ++i) {
        text += "p" + std::to_string(i) + " = " + std::to_string(i) + ";";
        text += i % 2 ? " :: parameter " + std::to_string(i) + "\r\n" : std::string(" ");
    }
    text += "\r\nR1 a, 0 = p0;\r\n*END;\r\n";
    return text;
}

void BM_OpenInsertSubmodel(benchmark::State& state)
{
    // The process id keeps the folders of benchmarks running at the same time apart.
    const std::string root = fs::temp_directory_path() / ("submodel_bench_" + std::to_string(::getpid()));
    const std::string models = root + "/models";
    fs::create_directories(models + "/many");
    fs::create_directories(root + "/doc");
    // The stream is a temporary that closes at the end of the statement, so each file is
    // completely written before any dialog looks for it.
    for (int i = 0; i < state.range(0); ++i)
        std::ofstream(models + "/many/sub" + std::to_string(i) + ".mod")
            << ":: Submodel " << i << "\nsub" << i << " a, b / K = 1;\nR1 a, b = K;\nEO@;\n";
    // One object answers for the model folders to both the caches and the file lists. It is
    // declared before them and so is destroyed after them.
    CFolders folders;
    folders.folders = {models};
    CInfoCaches caches(folders);
    CParserHostScope host(&caches);
    CPlainTextServices services;
    services.caches = &caches;
    ITextServices* previousText = SetTextServices(&services);
    files::IFileListServices* previousFiles = files::SetFileListServices(&folders);
    const std::string text = "*SYSTEM;\r\nR1 a, 0 = 1;\r\n*END;\r\n";
    CDocument document(text, root + "/doc/p.prb");
    // Parsed only after the host and the services are installed, so that the parse runs in the
    // same surroundings as the dialog.
    CSystemInfo* system = ParseSystemOf(text, document.path);
    StatementContext context;
    context.document = &document;
    context.modelInfo = system;
    context.currentSystem = system;
    // The insertion point is just before *END, behind the only statement.
    context.documentOffset = static_cast<int>(text.find("*END"));
    for (auto _ : state) {
        CInsertModuleDlg dialog;
        dialog.SetContext(context);
        SubmodelUseEditData preset;
        // Needs more than 500 files in the folder. The registered argument of 1000 creates sub0 to
        // sub999.
        preset.submodel = "sub500";
        dialog.SetEditData(preset);
        dialog.show();
        benchmark::DoNotOptimize(dialog.Properties().SelectedName());
        dialog.close();
    }
    // The dialogs that were given this system in their context are gone by now, as each ended with
    // its pass.
    system->Release();
    // The installed services are locals of this function, so the earlier ones must be back in
    // place before it returns. They are restored in the reverse order of installation.
    files::SetFileListServices(previousFiles);
    SetTextServices(previousText);
    fs::remove_all(root);
}
BENCHMARK(BM_OpenInsertSubmodel)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_OpenSystemParameters(benchmark::State& state)
{
    CDocument document(Definitions(static_cast<int>(state.range(0))), "large.prb");
    for (auto _ : state) {
        // Any parse the dialog requests through the callback falls into the measured time. Each
        // call parses the document's text anew and returns a system with a reference of its own.
        CSystemParametersDlg dialog(document, [&document] { return ParseSystemOf(document.text, document.path); });
        dialog.show();
        benchmark::DoNotOptimize(dialog.Table());
        dialog.close();
    }
}
BENCHMARK(BM_OpenSystemParameters)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BuildText(benchmark::State& state)
{
    const std::string text = Definitions(static_cast<int>(state.range(0)));
    CSystemInfo* system = ParseSystemOf(text, "large.prb");
    std::vector<ParameterRow> rows = ParameterRowsOf(*system);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Appending a digit changes every value text, for example 12 to 120, and the new
        // description changes every row a second time. No definition can be carried over as it
        // was.
        rows[i].value += "0";
        rows[i].description = "changed " + std::to_string(i);
    }
    // Kept outside the loop so that its storage can be reused from one pass to the next.
    std::string out;
    for (auto _ : state) {
        BuildParametersText(text, *system, rows, out);
        benchmark::DoNotOptimize(out.data());
    }
    // The fit requested by Complexity below needs the size of each run.
    state.SetComplexityN(state.range(0));
    system->Release();
}
// Runs with 1000, 10000 and 100000 definitions and fits the times to linear growth.
BENCHMARK(BM_BuildText)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(
    benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must precede the application object, which reads the variable; offscreen is only the default
    // when nothing is set.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    RegisterSubmodelDialogs();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
