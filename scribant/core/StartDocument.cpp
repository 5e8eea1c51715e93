/*
 * Turns the command line into one document to edit and its kind. JoinArguments rebuilds the line,
 * ChooseDocument strips the quotes and sorts it, and RecentFileName gives the name to remember.
 */
#include "scribant/core/StartDocument.h"

#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace scribant {

std::string JoinArguments(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

StartRequest ChooseDocument(const std::string& commandLine)
{
    StartRequest request;
    request.text = commandLine;
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (request.text.size() >= 2 && request.text.front() == '"' && request.text.back() == '"')
        request.text = request.text.substr(1, request.text.size() - 2);
    const std::string& text = request.text;
    const std::string extension = utils::GetExtension(text);
    const bool page = text.starts_with("ftp://") || text.starts_with("http://") ||
                      utils::StartsWith(extension, "htm", false);
    request.kind = page ? DocumentKind::WebPage : DocumentKind::Latex;
    return request;
}

std::string RecentFileName(const std::string& path)
{
    if (path.find("://") != std::string::npos)
        return path;
    const std::string absolute = utils::MakeAbsolutePath(path);
    // When no absolute path can be had, the name is kept as given.
    return absolute.empty() ? path : absolute;
}

}  // namespace scribant
