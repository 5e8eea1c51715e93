// Any bytes as the sources of a document, read as a publishing build reads
// them: split at NUL bytes into main.tex, a.tex and b.tex of a document
// folder (so that \input finds files, cycles and diamonds), collected with
// their \input and .eps references, then filtered for each output kind, with
// the entities replaced and the "%key value" settings lines read. Whatever
// the text, this ends without a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scribant/publish/Entities.h"
#include "scribant/publish/HtmlPostprocess.h"
#include "scribant/publish/Sources.h"

namespace {

std::filesystem::path g_folder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/publish-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_folder = pattern;
    std::atexit(RemoveFolder);
    std::filesystem::create_directories(g_folder / "doc" / "figs");
    std::filesystem::create_directories(g_folder / "template");
    WriteFile(g_folder / "template" / "ccmds.tex", "\\newcommand{\\ccmd}{x}\n");
    WriteFile(g_folder / "doc" / "plot.eps", "%!PS\n");
    WriteFile(g_folder / "doc" / "figs" / "Other.eps", "%!PS\n");
    scribant::EnsurePostprocessTable(SCRIBANT_TEMPLATE_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path doc = g_folder / "doc";
    const char* const names[] = {"main.tex", "a.tex", "b.tex"};
    std::size_t from = 0;
    for (const char* name : names) {
        std::size_t end = from <= input.size() ? input.find('\0', from) : std::string::npos;
        if (end == std::string::npos)
            end = input.size();
        WriteFile(doc / name, from <= input.size() ? input.substr(from, end - from) : std::string());
        from = end + 1;
    }

    scribant::SourceFileMap sources;
    std::vector<std::string> figures;
    std::vector<std::string> refused;
    try {
        scribant::CollectSourceFiles(doc.string(), (doc / "main.tex").string(), &figures, sources,
                                     (g_folder / "template").string(), refused, "main.tex");
    } catch (const std::exception&) {
        return 0;  // a source that cannot be read: the build reports it
    }
    for (const auto& [name, source] : sources) {
        for (int kind = 1; kind <= 3; ++kind) {
            std::string text = source.text;
            scribant::FilterOutputBlocks(text, kind);
            scribant::ReplaceEntities(text, SCRIBANT_TEMPLATE_DIR);
            std::string value;
            for (const char* key : {"cmdline", "htmldir", "stylesheet", "encoding", "processor", "language",
                                    "footer", "translationTable"})
                scribant::ReadSettingValue(text, key, value);
            std::vector<std::string> list;
            scribant::ReadSettingList(text, "putfile", "", list);
            scribant::ReadSettingList(text, "headcmd", "", list);
        }
    }
    return 0;
}
