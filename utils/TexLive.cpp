#include "utils/TexLive.h"

#include <filesystem>

namespace utils {

std::vector<std::vector<std::string>> TexLiveCommands(int kind, const std::string& texPath)
{
    const std::filesystem::path path(texPath);
    const std::string name = path.filename().string();
    const std::string base = path.stem().string();
    const std::vector<std::string> tex = {"-interaction=nonstopmode", "-halt-on-error", "-no-shell-escape", name};
    const auto program = [&tex](const char* command) {
        std::vector<std::string> arguments = {command};
        arguments.insert(arguments.end(), tex.begin(), tex.end());
        return arguments;
    };
    switch (kind) {
    case TexLivePostScript:
        // -R: no shell commands from the document's \special.
        return {program("latex"), {"dvips", "-R", "-o", base + ".ps", base + ".dvi"}};
    case TexLivePdf:
        return {program("pdflatex")};
    case TexLiveHtml:
        // Asking whether to reuse an old folder would wait for an answer
        // that never comes: old images are reused.
        return {{"latex2html", "-dir", base, "-mkdir", "-noinfo", "-image_type", "png", name}};
    default:
        return {};
    }
}

std::string TexLiveHtmlFolder(const std::string& texPath)
{
    const std::filesystem::path path(texPath);
    return (path.parent_path() / path.stem()).string();
}

}  // namespace utils
