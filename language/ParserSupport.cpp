/*
 * Splits a token's documentation by a leading ':' into a first plain line and a joined
 * description, and loads files into strings for the parser.
 */
#include "language/ParserSupport.h"

#include "language/Scanner.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"

std::string FirstDocumentationLine(const ScanToken& token)
{
    // An empty line counts as plain and is returned, even if text follows it.
    for (const std::string& line : token.documentation)
        if (line.empty() || line[0] != ':')
            return line;
    return {};
}

std::string JoinDescriptionLines(const ScanToken& token)
{
    std::string joined;
    for (const std::string& line : token.documentation) {
        if (line.empty() || line[0] != ':')
            continue;
        if (!joined.empty())
            joined += '\n';
        joined += utils::Trim(line.substr(1), LineBlanks);
    }
    return joined;
}

bool ReadTextFile(const char* path, std::string& text)
{
    if (!path)
        return false;
    utils::CTextFile file(path, true);
    if (!file.IsValid())
        return false;
    // Copied, because file ends with this function.
    text.assign(file.GetData(), static_cast<size_t>(file.GetLength()));
    return true;
}
